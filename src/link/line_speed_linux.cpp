/*
 * Speeds go through the termios2 ioctls as plain numbers, and a failing ioctl's errno becomes the
 * return value.
 */
#include "line_speed.h"

#include <asm/termbits.h>
#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>

namespace korvan::link {

int setLineSpeed(int fd, std::uint32_t baud)
{
    termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    // Both speed codes are cleared first, output in CBAUD and input IBSHIFT bits higher, because
    // BOTHER ORed onto an old Bnnn code would give a different code.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = baud;
    tio.c_ospeed = baud;
    if (ioctl(fd, TCSETS2, &tio) != 0)
        return errno;
    return 0;
}

int readLineSpeed(int fd, std::uint32_t& baud)
{
    termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return errno;
    baud = tio.c_ospeed;
    return 0;
}

void requestLowLatency(int fd)
{
    serial_struct serial {};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
}

} // namespace korvan::link
