// The record of open ports that the stop-signal handlers release (see
// port_release.h). Slots are claimed and given back with atomic exchanges
// only, so the handler may run between any two steps of an open or a close:
// whoever takes a slot's descriptor out of it, the port or the handler, is the
// one that restores and closes it.
#pragma once

#include "link/line_settings.h"

namespace korvan::link {

// The slot now holding fd, the settings to put back and whether its
// exclusive flag is to be cleared; -1 when every slot is taken, and the port
// is then only closed normally.
[[nodiscard]] int recordOpenPort(int fd, const HeldLineSettings& held, bool exclusive);
// Takes the port out of its slot; false when a handler has already released it.
[[nodiscard]] bool forgetOpenPort(int slot);
// Restores, clears the exclusive flag of and closes every recorded port;
// safe inside a signal handler.
void releaseRecordedPorts();

} // namespace korvan::link
