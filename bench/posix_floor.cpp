#include "posix_floor.h"

#include "link/protocol.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>

namespace korvan::bench {
namespace {

// Raw 8N1 at the adapter's speed, staged once; applying it is one ioctl.
termios2 rawLineSettings(const std::string& port)
{
    termios2 tio {};
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        ::ioctl(fd, TCGETS2, &tio);
        ::close(fd);
    }
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = link::NormalBaud;
    tio.c_ospeed = link::NormalBaud;
    // A read returns with whatever has arrived, or empty after a second, so a
    // simulator that fails to answer fails the run instead of hanging it.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 10;
    return tio;
}

bool exchange(int fd, std::array<std::uint8_t, 3> request, std::size_t requestLength, std::uint8_t expectedCode)
{
    if (::write(fd, request.data(), requestLength) != static_cast<ssize_t>(requestLength))
        return false;
    std::array<std::uint8_t, 3> reply {};
    for (std::size_t got = 0; got < reply.size();) {
        const ssize_t n = ::read(fd, reply.data() + got, reply.size() - got);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return reply[0] == expectedCode;
}

} // namespace

std::function<bool()> makePosixFloorCycle(const std::string& port, std::uint8_t switchedBit)
{
    const termios2 raw = rawLineSettings(port);
    return [port, raw, switchedBit] {
        const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY);
        const bool ok = fd >= 0 && ::ioctl(fd, TCSETS2, &raw) == 0
            && exchange(fd, { link::CmdReadPins, 0, 0 }, 2, link::CmdReadPins)
            && exchange(fd, { link::CmdWritePins, 1, switchedBit }, 3, link::CmdWritePins)
            && exchange(fd, { link::CmdReadPins, 0, 0 }, 2, link::CmdReadPins);
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
}

} // namespace korvan::bench
