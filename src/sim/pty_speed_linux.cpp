/*
 * One TCGETS2 ioctl reads the settings, and c_ospeed holds the rate as a plain number, so 833333
 * needs no predefined constant.
 */
#include "sim/pty_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace korvan::sim {

std::uint32_t slaveSpeed(int masterFd)
{
    termios2 settings {};
    if (::ioctl(masterFd, TCGETS2, &settings) != 0)
        return 0;
    return settings.c_ospeed;
}

} // namespace korvan::sim
