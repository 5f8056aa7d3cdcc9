#include "ctl/help_switch.h"

namespace korvan::ctl {

// On POSIX "/?" is a path like any other, never an option.
bool isSystemHelpSwitch(std::string_view) { return false; }
std::string_view helpSwitches() { return "-h, --help"; }

} // namespace korvan::ctl
