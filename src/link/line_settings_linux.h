// The translation of LineSettings into termios2, apart from the driver calls
// so that it can be checked without a port. Only a file that includes
// <asm/termbits.h>, never <termios.h>, can use it, as the two clash.
#pragma once

#include "link/serial_port.h"

struct termios2;

namespace korvan::link {

// Makes tio raw with these settings, keeping the parts LineSettings has no
// word (control characters, the line discipline). The tty's own read timer
// is off (VMIN 1, VTIME 0): the backend's poll keeps every wait.
void makeRaw(termios2& tio, const LineSettings& line);

} // namespace korvan::link
