/*
 * Supplies a serial device path for the help's examples on POSIX.
 */
#include "ctl/help_port_name.h"

namespace korvan::ctl {

std::string_view examplePortName() { return "/dev/ttyUSB0"; }

} // namespace korvan::ctl
