// The words that ask for help, as the system of the build spells them:
// -h and --help everywhere, and on Windows also /?, which is what a Windows
// user types first. One file per system, chosen by the build.
#pragma once

#include <string_view>

namespace korvan::ctl {

// A help word of this system beyond -h and --help.
bool isSystemHelpSwitch(std::string_view word);
// All help words, as the help lists them: "-h, --help" and the system's own.
std::string_view helpSwitches();

} // namespace korvan::ctl
