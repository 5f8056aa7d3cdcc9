// The simulator's thread sleeps in poll() on the pty master and on an eventfd
// that the destructor signals; pauses between reply bytes wait on the same
// eventfd, so stopping never waits for a slow reply to finish.
//
// A slave fd is held open for the simulator's whole life. Without it, every
// time the program closed the port the master would report a hang-up, and the
// line settings would not outlive the program's open/close cycles. The
// simulator never reads from that fd: it shares the input queue with the
// program's own fd.
#include "sim/simulated_adapter.h"

#include "sim/adapter_replies.h"
#include "sim/frame_assembler.h"
#include "sim/pty_speed.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace korvan::sim {

namespace {

// Long enough for a program blocked on the port to take the reply head
// before the hang-up: a hang-up discards whatever the slave has not read yet.
constexpr std::chrono::milliseconds VanishGrace { 20 };

constexpr std::array<std::uint8_t, 2> ForeignFrame { 0x42, 0x00 };

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1)
        : fd_(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

struct NextReplyShape {
    bool cut = false;
    bool foreignFirst = false;
    bool vanish = false;
    std::optional<std::chrono::microseconds> byteDelay;
};

timespec toTimespec(std::chrono::microseconds duration)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
    return timespec { static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count()) };
}

} // namespace

struct SimulatedAdapter::Impl {
    Impl(AdapterBehaviour behaviourIn, SimulatorFiles files);
    ~Impl();

    void openPseudoTerminal();
    void makeLink();
    bool ownsLink() const;
    void run();
    bool answer(const std::vector<std::uint8_t>& request);
    void record(const std::vector<std::uint8_t>& request, std::uint32_t speed);
    bool listensAt(std::uint32_t speed) const;
    bool sendReply(std::vector<std::uint8_t> reply, const NextReplyShape& shape);
    bool send(std::span<const std::uint8_t> bytes, std::chrono::microseconds byteDelay);
    bool writeAll(std::span<const std::uint8_t> bytes);
    bool pause(std::chrono::microseconds duration);

    const AdapterBehaviour behaviour;
    const std::filesystem::path linkPath;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::ofstream log;

    FileDescriptor master;
    FileDescriptor keptSlave;
    FileDescriptor stopEvent;
    std::string slavePath;

    mutable std::mutex mutex;
    mutable std::condition_variable framesChanged;
    std::deque<ReceivedFrame> frames;
    std::size_t framesReceived = 0;
    std::uint8_t mask;
    NextReplyShape nextReply;

    std::thread thread;
};

SimulatedAdapter::Impl::Impl(AdapterBehaviour behaviourIn, SimulatorFiles files)
    : behaviour(std::move(behaviourIn))
    , linkPath(std::move(files.link))
    , mask(behaviour.mask)
{
    if (!files.log.empty()) {
        log.open(files.log, std::ios::out | std::ios::trunc);
        if (!log)
            throw std::system_error(errno, std::generic_category(), "cannot open log " + files.log.string());
    }
    openPseudoTerminal();
    stopEvent.reset(::eventfd(0, EFD_CLOEXEC));
    if (stopEvent.get() < 0)
        throwErrno("eventfd");
    if (!linkPath.empty())
        makeLink();
    thread = std::thread([this] { run(); });
}

SimulatedAdapter::Impl::~Impl()
{
    if (thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(stopEvent.get(), &one, sizeof one);
        thread.join();
    }
    if (!linkPath.empty() && ownsLink()) {
        std::error_code ignored;
        std::filesystem::remove(linkPath, ignored);
    }
}

// Only a symbolic link is ever removed: a file the user keeps at that path
// is refused, never deleted. A link made between the check and the removal
// is replaced all the same; anything else appearing there fails the symlink.
void SimulatedAdapter::Impl::makeLink()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status found = fs::symlink_status(linkPath, ec);
    if (fs::is_symlink(found))
        fs::remove(linkPath);
    else if (fs::exists(found))
        throw fs::filesystem_error("--link: something other than a symbolic link is there, refused", linkPath,
                                   std::make_error_code(std::errc::file_exists));
    fs::create_symlink(slavePath, linkPath);
}

bool SimulatedAdapter::Impl::ownsLink() const
{
    std::error_code ec;
    return std::filesystem::read_symlink(linkPath, ec) == slavePath && !ec;
}

void SimulatedAdapter::Impl::openPseudoTerminal()
{
    master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (master.get() < 0)
        throwErrno("posix_openpt");
    if (::grantpt(master.get()) != 0)
        throwErrno("grantpt");
    if (::unlockpt(master.get()) != 0)
        throwErrno("unlockpt");
    std::array<char, 128> name {};
    if (::ptsname_r(master.get(), name.data(), name.size()) != 0)
        throwErrno("ptsname");
    slavePath = name.data();
    if (::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK) != 0)
        throwErrno("fcntl");

    keptSlave.reset(::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (keptSlave.get() < 0)
        throwErrno("open pty slave");
    termios settings {};
    if (::tcgetattr(keptSlave.get(), &settings) != 0)
        throwErrno("tcgetattr");
    ::cfmakeraw(&settings);
    if (::tcsetattr(keptSlave.get(), TCSANOW, &settings) != 0)
        throwErrno("tcsetattr");
}

void SimulatedAdapter::Impl::run()
{
    FrameAssembler assembler;
    std::array<std::uint8_t, 512> chunk {};
    std::array<pollfd, 2> watched { { { master.get(), POLLIN, 0 }, { stopEvent.get(), POLLIN, 0 } } };
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[1].revents != 0)
            return;
        if ((watched[0].revents & POLLIN) == 0) {
            // With the kept slave fd a hang-up or error here means the pty is
            // broken beyond use; stop rather than spin on it.
            if (watched[0].revents != 0)
                return;
            continue;
        }
        const ssize_t count = ::read(master.get(), chunk.data(), chunk.size());
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (count <= 0)
            return;
        for (const auto& request : assembler.feed(std::span(chunk.data(), static_cast<std::size_t>(count)))) {
            if (!answer(request))
                return;
        }
    }
}

// Returns false when the simulator must stop: asked to, or it has vanished.
bool SimulatedAdapter::Impl::answer(const std::vector<std::uint8_t>& request)
{
    const std::uint32_t speed = slaveSpeed(master.get());
    record(request, speed);
    if (!listensAt(speed))
        return true;

    std::optional<std::vector<std::uint8_t>> reply;
    NextReplyShape shape;
    {
        std::lock_guard lock(mutex);
        reply = replyTo(request, behaviour.firmware, mask);
        if (!reply)
            return true;
        shape = std::exchange(nextReply, {});
    }
    return sendReply(std::move(*reply), shape);
}

void SimulatedAdapter::Impl::record(const std::vector<std::uint8_t>& request, std::uint32_t speed)
{
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex);
        if (behaviour.keptFrames > 0) {
            if (frames.size() >= behaviour.keptFrames)
                frames.pop_front();
            frames.push_back({ now, speed, request });
        }
        ++framesReceived;
    }
    framesChanged.notify_all();

    if (!log.is_open())
        return;
    std::array<char, 48> head {};
    std::snprintf(head.data(), head.size(), "%.6f %u", std::chrono::duration<double>(now - started).count(), speed);
    log << head.data();
    for (std::uint8_t byte : request) {
        std::array<char, 4> hex {};
        std::snprintf(hex.data(), hex.size(), " %02x", byte);
        log << hex.data();
    }
    log << std::endl;
}

bool SimulatedAdapter::Impl::listensAt(std::uint32_t speed) const
{
    return behaviour.anySpeed
        || std::find(behaviour.speeds.begin(), behaviour.speeds.end(), speed) != behaviour.speeds.end();
}

bool SimulatedAdapter::Impl::sendReply(std::vector<std::uint8_t> reply, const NextReplyShape& shape)
{
    const auto byteDelay = shape.byteDelay.value_or(behaviour.byteDelay);
    if (shape.foreignFirst && !send(ForeignFrame, byteDelay))
        return false;
    if (shape.vanish) {
        if (send(std::span(reply).first(link::FrameHeadLength), byteDelay))
            pause(VanishGrace);
        master.reset();
        keptSlave.reset();
        return false;
    }
    if (shape.cut)
        reply.resize(link::FrameHeadLength);
    return send(reply, byteDelay);
}

bool SimulatedAdapter::Impl::send(std::span<const std::uint8_t> bytes, std::chrono::microseconds byteDelay)
{
    if (byteDelay.count() <= 0)
        return writeAll(bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!pause(byteDelay) || !writeAll(bytes.subspan(i, 1)))
            return false;
    }
    return true;
}

// The master is non-blocking so that a program that stops reading can never
// wedge the thread and, with it, the destructor.
bool SimulatedAdapter::Impl::writeAll(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(master.get(), bytes.data(), bytes.size());
        if (written > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return false;
        std::array<pollfd, 2> watched { { { master.get(), POLLOUT, 0 }, { stopEvent.get(), POLLIN, 0 } } };
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            return false;
        if (watched[1].revents != 0)
            return false;
    }
    return true;
}

// Waits `duration` unless a stop is requested first, which yields false.
bool SimulatedAdapter::Impl::pause(std::chrono::microseconds duration)
{
    pollfd stop { stopEvent.get(), POLLIN, 0 };
    const timespec timeout = toTimespec(duration);
    const int ready = ::ppoll(&stop, 1, &timeout, nullptr);
    return ready == 0 || (ready < 0 && errno == EINTR);
}

SimulatedAdapter::SimulatedAdapter(AdapterBehaviour behaviour, SimulatorFiles files)
    : impl_(std::make_unique<Impl>(std::move(behaviour), std::move(files)))
{
}

SimulatedAdapter::~SimulatedAdapter() = default;

const std::string& SimulatedAdapter::slavePath() const { return impl_->slavePath; }

std::uint8_t SimulatedAdapter::mask() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->mask;
}

std::vector<ReceivedFrame> SimulatedAdapter::frames() const
{
    std::lock_guard lock(impl_->mutex);
    return { impl_->frames.begin(), impl_->frames.end() };
}

bool SimulatedAdapter::waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->framesChanged.wait_for(lock, timeout, [&] { return impl_->framesReceived >= count; });
}

void SimulatedAdapter::cutNextReply()
{
    std::lock_guard lock(impl_->mutex);
    impl_->nextReply.cut = true;
}

void SimulatedAdapter::sendForeignFrameBeforeNextReply()
{
    std::lock_guard lock(impl_->mutex);
    impl_->nextReply.foreignFirst = true;
}

void SimulatedAdapter::slowNextReply(std::chrono::microseconds perByte)
{
    std::lock_guard lock(impl_->mutex);
    impl_->nextReply.byteDelay = perByte;
}

void SimulatedAdapter::vanishDuringNextReply()
{
    std::lock_guard lock(impl_->mutex);
    impl_->nextReply.vanish = true;
}

} // namespace korvan::sim
