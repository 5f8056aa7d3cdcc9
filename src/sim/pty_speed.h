// The line speed of a pseudo-terminal, read from its master.
//
// On a pty master the termios requests act on the slave's settings, so the
// speed the program set on the slave can be read from the master side. It
// needs the kernel's termios2 layout, whose header clashes with <termios.h>,
// hence this file of its own.
#pragma once

#include <cstdint>

namespace korvan::sim {

// The output speed, in bit/s, last set on the slave of the pty whose master is
// given: what an adapter on the far end would hear. 0 when it cannot be read.
std::uint32_t slaveSpeed(int masterFd);

} // namespace korvan::sim
