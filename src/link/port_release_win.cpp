#include "link/port_release.h"

#include "link/open_port_record_win.h"

namespace korvan::link {
namespace {

// Ctrl-C, Ctrl-Break, the console's close button, log-off and shut-down all
// end the process once the handlers have run; the ports are put back first.
BOOL WINAPI releasePortsAndStop(DWORD)
{
    releaseRecordedPortsForGood();
    return FALSE; // on to the default handler, which ends the process
}

} // namespace

void releasePortsOnStopSignals() { SetConsoleCtrlHandler(releasePortsAndStop, TRUE); }

} // namespace korvan::link
