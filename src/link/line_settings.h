// Line settings for POSIX backends, in one call each way.
//
// 833,333 bit/s has no Bnnn constant, so each system sets it its own way
// (Linux: termios2 with BOTHER). Doing the whole raw line set-up through that
// same interface makes a settings change one driver call instead of several.
// The code lives in a per-system file because the kernel headers it needs
// clash with <termios.h>. The settings a port had before the open are kept
// whole, in the driver's own form, so that closing puts back exactly what was
// found, speeds outside the table included.
#pragma once

#include "link/serial_port.h"

namespace korvan::link {

// A line's whole driver state, opaque outside the system's file.
struct HeldLineSettings {
    alignas(8) unsigned char bytes[64];
};

// Puts the line in raw mode with these settings and checks that the driver
// took the speed; 0, an errno value, or EINVAL for a speed it cannot make.
// DTR and RTS are modem lines, not settings, and are the caller's to set.
int applyLineSettings(int fd, const LineSettings& line);
// Asks the driver to hand received bytes on at once instead of batching them
// (a bridge chip otherwise holds a short reply for up to 16 ms). Best effort.
void requestLowLatency(int fd);

// The line's settings as they are now; 0 or an errno value.
[[nodiscard]] int holdLineSettings(int fd, HeldLineSettings& held);
// Puts held settings back in one driver call; safe inside a signal handler.
void restoreLineSettings(int fd, const HeldLineSettings& held);

// Whether an exclusive open of this tty would outlive its close: a
// pseudo-terminal keeps the flag for as long as its master lives, so a
// program killed before its close would lock out every later open.
bool exclusiveFlagOutlivesClose(int fd);

} // namespace korvan::link
