/*
 * Talks to a terminal through ioctl and termios2, which accepts any line speed as a plain number.
 * Opening sets raw mode first and the speed after it, so bytes pass unchanged. Failures to open,
 * configure or write throw; reading waits in poll() and returns what it got.
 */
#include "raw_port.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvan::sim::testing {

namespace {

// Reads errno, so the call being checked must be the last thing done before it.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::system_error(errno, std::generic_category(), what);
}

// Held at 0 once the deadline has passed, because a negative timeout makes poll() wait without
// end.
int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

RawPort::RawPort(const std::string& path, std::uint32_t speed)
    : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
{
    check(fd_ >= 0, "open");
    termios2 settings {};
    check(::ioctl(fd_, TCGETS2, &settings) == 0, "TCGETS2");
    settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The size bits are a field, so they are cleared before CS8 is set in them.
    settings.c_cflag &= ~(CSIZE | PARENB);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    check(::ioctl(fd_, TCSETS2, &settings) == 0, "TCSETS2");
    setSpeed(speed);
}

RawPort::~RawPort() { ::close(fd_); }

void RawPort::setSpeed(std::uint32_t speed)
{
    termios2 settings {};
    check(::ioctl(fd_, TCGETS2, &settings) == 0, "TCGETS2");
    // BOTHER in both the output and the input field makes the kernel use the two numbers below.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = speed;
    settings.c_ospeed = speed;
    check(::ioctl(fd_, TCSETS2, &settings) == 0, "TCSETS2");
}

void RawPort::send(const std::vector<std::uint8_t>& bytes)
{
    check(::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
}

std::vector<std::uint8_t> RawPort::receive(std::size_t count, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::uint8_t> received;
    while (received.size() < count) {
        pollfd readable { fd_, POLLIN, 0 };
        if (::poll(&readable, 1, millisecondsLeft(deadline)) <= 0 || (readable.revents & POLLIN) == 0)
            break;
        std::uint8_t buffer[256];
        // Asks for no more than is still wanted, so surplus bytes stay for the next call: with 1
        // of 3 received, it asks for 2.
        const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - received.size()));
        if (n <= 0)
            break;
        received.insert(received.end(), buffer, buffer + n);
    }
    return received;
}

bool RawPort::hangsUp(std::chrono::milliseconds timeout)
{
    pollfd watched { fd_, POLLIN, 0 };
    if (::poll(&watched, 1, static_cast<int>(timeout.count())) <= 0)
        return false;
    // poll() reports a hang-up even though only POLLIN was asked for.
    if (watched.revents & POLLHUP)
        return true;
    // If data is waiting instead, one byte of it is consumed and the answer is false.
    std::uint8_t byte;
    const ssize_t n = ::read(fd_, &byte, 1);
    return n == 0 || (n < 0 && errno == EIO);
}

} // namespace korvan::sim::testing
