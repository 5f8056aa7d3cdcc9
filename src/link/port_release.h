// Ports let go of when the program is told to stop.
//
// A port is put back as it was found when it is closed. A program stopped by
// Ctrl-C, a hang-up or SIGTERM in the middle of an exchange never reaches
// that close, so every open port is also recorded here, and the handlers
// these functions install restore and close the recorded ports in the handler
// itself (each step one system call, safe there), then let the signal end
// the process as it would have. A signal the program was started with
// ignored stays ignored. On Windows the same holds for the console's stop
// events: Ctrl-C, Ctrl-Break and closing the console window.
#pragma once

namespace korvan::link {

// For SIGINT, SIGTERM and SIGHUP; on Windows for the console's control
// events. Call once, early in main().
void releasePortsOnStopSignals();

} // namespace korvan::link
