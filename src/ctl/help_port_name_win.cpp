/*
 * Supplies a COM port name for the help's examples on Windows.
 */
#include "ctl/help_port_name.h"

namespace korvan::ctl {

std::string_view examplePortName() { return "COM5"; }

} // namespace korvan::ctl
