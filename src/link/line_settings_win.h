// The translation of the link's line and waits into the Win32 driver's DCB
// and COMMTIMEOUTS, apart from the driver calls so that it can be checked
// without a port.
#pragma once

#include "link/serial_port.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace korvan::link {

// Writes the line into a DCB the driver gave: speed, framing and every flag,
// so binary mode with no error abort, no DSR handshake and no character
// replacement whatever the port held. The fields LineSettings has no word for
// (XON/XOFF limits and characters, error, end and event characters) keep the
// driver's values.
void putLineSettings(DCB& dcb, const LineSettings& line);

// A read that returns at once with a byte that is there, else as soon as one
// arrives, else empty after PortWaits::read; a write bounded per byte.
COMMTIMEOUTS commTimeoutsFor(const PortWaits& waits);

} // namespace korvan::link
