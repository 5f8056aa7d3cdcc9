#include "link/line_settings.h"
#include "link/line_settings_linux.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvan::link {
namespace {

tcflag_t sizeFlag(int dataBits)
{
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

bool withinTolerance(std::uint32_t actual, std::uint32_t wanted)
{
    const std::uint64_t diff = actual > wanted ? actual - wanted : wanted - actual;
    return diff * 50 <= wanted; // 2 %
}

} // namespace

// Raw: no echo, no CR/LF translation, no signal characters, no output
// processing, so every byte value reaches the other side unchanged.
void makeRaw(termios2& tio, const LineSettings& line)
{
    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= sizeFlag(line.dataBits) | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    if (line.parity != Parity::None) {
        tio.c_cflag |= PARENB | (line.parity == Parity::Odd ? PARODD : 0);
        tio.c_iflag |= INPCK;
    }
    if (line.stopBits == StopBits::Two)
        tio.c_cflag |= CSTOPB;
    if (line.flowControl == FlowControl::RtsCts)
        tio.c_cflag |= CRTSCTS;
    if (line.flowControl == FlowControl::XonXoff)
        tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    tio.c_ispeed = line.bitsPerSecond;
    tio.c_ospeed = line.bitsPerSecond;
}

int applyLineSettings(int fd, const LineSettings& line)
{
    termios2 held {};
    if (ioctl(fd, TCGETS2, &held) != 0)
        return errno;
    termios2 tio = held;
    makeRaw(tio, line);
    // A tty keeps its settings between opens, so a port opened again at the
    // same speed usually holds these already; a USB bridge then needs no
    // control transfer at all.
    if (std::memcmp(&tio, &held, sizeof tio) == 0)
        return 0;
    if (ioctl(fd, TCSETS2, &tio) != 0)
        return errno;
    // Drivers may round to what their divisor can make; a speed the driver
    // cannot come near is refused rather than used off-rate.
    if (ioctl(fd, TCGETS2, &held) != 0)
        return errno;
    return withinTolerance(held.c_ospeed, line.bitsPerSecond) ? 0 : EINVAL;
}

void requestLowLatency(int fd)
{
    serial_struct serial {};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
}

static_assert(sizeof(termios2) <= sizeof(HeldLineSettings::bytes));

int holdLineSettings(int fd, HeldLineSettings& held)
{
    termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    std::memcpy(held.bytes, &tio, sizeof tio);
    return 0;
}

void restoreLineSettings(int fd, const HeldLineSettings& held)
{
    termios2 tio {};
    std::memcpy(&tio, held.bytes, sizeof tio);
    ioctl(fd, TCSETS2, &tio);
}

// Unix98 pseudo-terminal slaves have majors 136 to 143.
bool exclusiveFlagOutlivesClose(int fd)
{
    struct stat node { };
    if (fstat(fd, &node) != 0 || !S_ISCHR(node.st_mode))
        return false;
    const unsigned int deviceMajor = major(node.st_rdev);
    return deviceMajor >= 136 && deviceMajor <= 143;
}

} // namespace korvan::link
