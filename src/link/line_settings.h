// Line settings for POSIX backends, in one call each way.
//
// 833,333 bit/s has no Bnnn constant, so each system sets it its own way
// (Linux: termios2 with BOTHER). Doing the whole raw line set-up through that
// same interface makes a settings change one driver call instead of several.
// The code lives in a per-system file because the kernel headers it needs
// clash with <termios.h>.
#pragma once

#include "serial_port.h"

namespace korvan::link {

// Speed, byte size, parity, stop bits and flow control as the driver holds
// them; 0 or an errno value.
int readLineSettings(int fd, SerialSettings& settings);
// Puts the line in raw mode with these settings and checks that the driver
// took the speed; 0, an errno value, or EINVAL for a speed it cannot make.
int applyLineSettings(int fd, const SerialSettings& settings);
// Asks the driver to hand received bytes on at once instead of batching them
// (a bridge chip otherwise holds a short reply for up to 16 ms). Best effort.
void requestLowLatency(int fd);

} // namespace korvan::link
