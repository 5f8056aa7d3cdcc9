// POSIX serial backend.
//
// The port is opened non-blocking and every wait is a poll() bounded by the
// waits the link set, so a silent or vanished device costs a bounded,
// sleeping wait and never a spin. The link reads one byte per call; the port
// takes whatever has arrived in one read() and hands it out from a buffer,
// so a reply costs one wait and one read, not three calls per byte.
// Exclusivity takes both TIOCEXCL (which root ignores) and flock (which it
// does not), so two opens of one port never interleave their frames; on a
// pseudo-terminal, where TIOCEXCL would outlive a killed program, flock alone.
// The flag belongs to the tty, not to this open, so it is cleared with
// TIOCNXCL before every close (a failed open's and the stop signal's too):
// else a program that keeps the tty open would keep everyone else out. A port
// refused as in use is asked for its holder only when the link gives up.
// The line settings found at the open are put back at the close, and the
// program's own terminal is refused before anything is sent to it. A device
// that disappears shows as a hang-up, an EIO, or a readable descriptor that
// reads 0 bytes; each fails the read at once.
#include "link/line_settings.h"
#include "link/open_port_record.h"
#include "link/port_holder.h"
#include "link/serial_port.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace korvan::link {
namespace {

using Clock = std::chrono::steady_clock;

PortError portErrorFromErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortError::NotFound;
    case EACCES:
    case EPERM:
        return PortError::PermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
        return PortError::InUse;
    case ENOTTY:
    case EINVAL:
        return PortError::Unsupported;
    case EIO:
        return PortError::Disconnected;
    case ETIMEDOUT:
        return PortError::TimedOut;
    default:
        return PortError::Other;
    }
}

int millisecondsOf(std::chrono::milliseconds wait)
{
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 0x7FFF'FFFF));
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

class PosixSerialPort final : public SerialPort {
public:
    ~PosixSerialPort() override { close(); }

    bool open(const std::string& portName) override
    {
        close();
        path_ = portName;
        const int fd = ::open(portName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return fail(errno);
        // A tty with a session is the controlling terminal of this very
        // process: the user's own screen and keyboard, never an adapter.
        if (::tcgetsid(fd) != -1) {
            ::close(fd);
            failure_ = { PortError::Refused, "it is this program's own terminal" };
            return false;
        }
        const bool exclusiveFlag = !exclusiveFlagOutlivesClose(fd);
        HeldLineSettings found {};
        int err = 0;
        bool flagged = false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (exclusiveFlag && !(flagged = ::ioctl(fd, TIOCEXCL) == 0)))
            err = errno == EWOULDBLOCK ? EBUSY : errno;
        else
            err = holdLineSettings(fd, found);
        if (err != 0) {
            if (flagged)
                ::ioctl(fd, TIOCNXCL);
            ::close(fd);
            return fail(err);
        }
        fd_ = fd;
        exclusive_ = exclusiveFlag;
        record_ = recordOpenPort(fd_, found, exclusive_);
        found_ = found;
        requestLowLatency(fd_);
        return true;
    }

    bool isOpen() const override { return fd_ >= 0; }

    void close() override
    {
        if (fd_ < 0)
            return;
        // Restored before the record is dropped, so a stop signal arriving
        // at any point finds the port either still recorded or already put back.
        restoreLineSettings(fd_, found_);
        if (forgetOpenPort(std::exchange(record_, -1))) {
            if (exclusive_)
                ::ioctl(fd_, TIOCNXCL);
            ::close(fd_); // also drops the flock
        }
        fd_ = -1;
        dropReceived();
    }

    bool purge() override
    {
        dropReceived();
        return check(::tcflush(fd_, TCIOFLUSH));
    }

    bool setLine(const LineSettings& line) override
    {
        if (const int err = applyLineSettings(fd_, line))
            return fail(err);
        setModemLines(line);
        return true;
    }

    bool setWaits(const PortWaits& waits) override
    {
        if (!checkOpen())
            return false;
        waits_ = waits;
        return true;
    }

    bool write(std::span<const std::uint8_t> bytes, std::size_t& written) override
    {
        written = 0;
        if (!checkOpen())
            return false;
        const auto bound = waits_.writePerByte * static_cast<std::chrono::milliseconds::rep>(bytes.size());
        const bool bounded = bound > std::chrono::milliseconds::zero();
        const auto deadline = Clock::now() + bound;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return fail(errno);
            const int waitMs = bounded ? remainingMs(deadline) : -1;
            const Wait wait = waitMs == 0 ? Wait::TimedOut : waitFor(POLLOUT, waitMs);
            if (wait == Wait::TimedOut)
                return fail(ETIMEDOUT);
            if (wait == Wait::Failed)
                return false;
        }
        return true;
    }

    bool readByte(std::uint8_t& byte, std::size_t& count) override
    {
        count = 0;
        if (!checkOpen())
            return false;
        // Waiting first costs nothing when bytes are there already and saves a
        // read that would only say "not yet" when they are not.
        const auto deadline = Clock::now() + std::chrono::milliseconds(millisecondsOf(waits_.read));
        while (receivedBegin_ == receivedEnd_) {
            const Wait wait = waitFor(POLLIN, remainingMs(deadline));
            if (wait == Wait::TimedOut)
                return true;
            if (wait == Wait::Failed || !fillReceived())
                return false;
        }
        byte = received_[receivedBegin_++];
        count = 1;
        return true;
    }

    const PortFailure& lastFailure() const override { return failure_; }

    std::string holderOfPort() const override { return describePortHolder(path_); }

private:
    // Takes what has arrived; false when the device is gone.
    bool fillReceived()
    {
        for (;;) {
            const ssize_t n = ::read(fd_, received_.data(), received_.size());
            if (n > 0) {
                receivedBegin_ = 0;
                receivedEnd_ = static_cast<std::size_t>(n);
                return true;
            }
            if (n == 0)
                return fail(EIO); // readable yet empty: the device is gone
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? true : fail(errno);
        }
    }

    void dropReceived() { receivedBegin_ = receivedEnd_ = 0; }

    // A pseudo-terminal has no modem lines and says so with ENOTTY or EINVAL;
    // only a real port's DTR and RTS matter to the adapter.
    void setModemLines(const LineSettings& line)
    {
        int on = 0;
        int off = 0;
        (line.dtrOn ? on : off) |= TIOCM_DTR;
        if (line.flowControl != FlowControl::RtsCts)
            (line.rtsOn ? on : off) |= TIOCM_RTS;
        if (on)
            ::ioctl(fd_, TIOCMBIS, &on);
        if (off)
            ::ioctl(fd_, TIOCMBIC, &off);
    }

    enum class Wait { Ready, TimedOut, Failed };

    Wait waitFor(short events, int timeoutMs)
    {
        pollfd pfd { fd_, events, 0 };
        for (;;) {
            const int r = ::poll(&pfd, 1, timeoutMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0) {
                fail(errno);
                return Wait::Failed;
            }
            if (r == 0)
                return Wait::TimedOut;
            if (pfd.revents & events)
                return Wait::Ready;
            fail(EIO); // POLLHUP, POLLERR or POLLNVAL without data
            return Wait::Failed;
        }
    }

    bool checkOpen()
    {
        if (fd_ >= 0)
            return true;
        failure_ = { PortError::NotOpen, "port is not open" };
        return false;
    }

    bool check(int result) { return result == 0 ? true : fail(errno); }

    bool fail(int err)
    {
        failure_ = { portErrorFromErrno(err), std::strerror(err), err };
        return false;
    }

    int fd_ = -1;
    bool exclusive_ = false; // TIOCEXCL was set and is cleared at the close
    int record_ = -1;        // the port's slot in the record of open ports
    HeldLineSettings found_ {};
    std::string path_;
    PortWaits waits_ {};
    PortFailure failure_ {};
    std::array<std::uint8_t, 4096> received_ {};
    std::size_t receivedBegin_ = 0;
    std::size_t receivedEnd_ = 0;
};

} // namespace

std::unique_ptr<SerialPort> makeSystemSerialPort() { return std::make_unique<PosixSerialPort>(); }

} // namespace korvan::link
