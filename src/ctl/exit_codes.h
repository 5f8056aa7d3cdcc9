// How korvanctl ends, as the shell sees it.
//
// Each failure a script may want to tell apart has a code of its own; the
// text on stderr says the rest. The numbers are part of the tool's interface
// and never change meaning.
#pragma once

namespace korvan::ctl {

enum ExitCode : int {
    ExitSuccess = 0,
    ExitUsage = 2,       // the command line was wrong; no port was touched
    ExitNotFound = 3,    // discovery found no adapter
    ExitPortFailure = 4, // the port could not be opened
    ExitSilent = 5,      // the adapter did not answer, or not with a line state
    ExitNotOffered = 6,  // the firmware does not switch a line asked for
    ExitOutputLost = 7,  // stdout could not be written; a switch still happened
};

} // namespace korvan::ctl
