// The record of open ports that the console's stop events release (see
// port_release.h), on Windows.
//
// Windows runs a console control handler on a thread of its own while the
// main thread goes on, possibly in the middle of a read on the very port the
// handler is to put back. So every use of a port's handle, from the open to
// the close, holds one process-wide lock (PortUse) shared: candidates probed
// at the same time each use their own port and must not wait for each
// other's reads. The handler takes that lock alone, which waits at most for
// the current calls' time-outs, puts back and closes every recorded port, and
// keeps the lock until the process has ended, so no exchange and no new open
// runs after the release.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shared_mutex>

namespace korvan::link {

// What a port was found with: put back at its close.
struct HeldPortState {
    DCB settings {};
    COMMTIMEOUTS timeouts {};
};

// Held around every call that uses a port's handle.
class PortUse {
public:
    PortUse();

private:
    std::shared_lock<std::shared_mutex> lock_;
};

// Reads the state a port was found with; false with GetLastError set.
bool readPortState(HANDLE handle, HeldPortState& held);
// Puts a held state back; best effort, as the port is closed right after.
void restorePortState(HANDLE handle, const HeldPortState& held);

// All three are called with a PortUse held.
// The slot now holding the port; -1 when every slot is taken, and the port is
// then only closed normally.
int recordOpenPort(HANDLE handle, const HeldPortState& held);
// Takes the port out of its slot.
void forgetOpenPort(int slot);

// Restores and closes every recorded port and stops every later use of a
// port; for the console control handler only, as the process ends after it.
void releaseRecordedPortsForGood();

} // namespace korvan::link
