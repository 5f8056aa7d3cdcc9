/*
 * Makes /? a help word on Windows, both accepted and listed.
 */
#include "ctl/help_switch.h"

namespace korvan::ctl {

bool isSystemHelpSwitch(std::string_view word) { return word == "/?"; }
std::string_view helpSwitches() { return "-h, --help, /?"; }

} // namespace korvan::ctl
