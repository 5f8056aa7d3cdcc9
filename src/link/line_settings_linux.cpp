#include "link/line_settings.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvan::link {
namespace {

std::uint8_t byteSizeOf(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

tcflag_t sizeFlag(std::uint8_t byteSize)
{
    switch (byteSize) {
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

// Raw: no echo, no CR/LF translation, no signal characters, no output
// processing, so every byte value reaches the other side unchanged.
void makeRaw(termios2& tio, const SerialSettings& s)
{
    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= sizeFlag(s.ByteSize) | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    if (s.Parity != NoParity)
        tio.c_cflag |= PARENB | (s.Parity == 1 ? PARODD : 0);
    if (s.StopBits != OneStopBit)
        tio.c_cflag |= CSTOPB;
    if (s.Flags & LineFlag::ParityCheck)
        tio.c_iflag |= INPCK;
    if (s.Flags & (LineFlag::OutxCtsFlow | LineFlag::RtsHandshake))
        tio.c_cflag |= CRTSCTS;
    if (s.Flags & LineFlag::OutX)
        tio.c_iflag |= IXON;
    if (s.Flags & LineFlag::InX)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    tio.c_ispeed = s.BaudRate;
    tio.c_ospeed = s.BaudRate;
}

bool withinTolerance(std::uint32_t actual, std::uint32_t wanted)
{
    const std::uint64_t diff = actual > wanted ? actual - wanted : wanted - actual;
    return diff * 50 <= wanted; // 2 %
}

} // namespace

int readLineSettings(int fd, SerialSettings& settings)
{
    termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    settings.BaudRate = tio.c_ospeed;
    settings.ByteSize = byteSizeOf(tio.c_cflag);
    settings.Parity = (tio.c_cflag & PARENB) ? ((tio.c_cflag & PARODD) ? 1 : 2) : NoParity;
    settings.StopBits = (tio.c_cflag & CSTOPB) ? 2 : OneStopBit;
    settings.Flags = LineFlag::Binary;
    if (tio.c_iflag & INPCK)
        settings.Flags |= LineFlag::ParityCheck;
    if (tio.c_cflag & CRTSCTS)
        settings.Flags |= LineFlag::OutxCtsFlow | LineFlag::RtsHandshake;
    if (tio.c_iflag & IXON)
        settings.Flags |= LineFlag::OutX;
    if (tio.c_iflag & IXOFF)
        settings.Flags |= LineFlag::InX;
    return 0;
}

int applyLineSettings(int fd, const SerialSettings& settings)
{
    termios2 held {};
    if (ioctl(fd, TCGETS2, &held) != 0)
        return errno;
    termios2 tio = held;
    makeRaw(tio, settings);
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
    return withinTolerance(held.c_ospeed, settings.BaudRate) ? 0 : EINVAL;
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
