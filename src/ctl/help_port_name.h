// The port name the help shows in its examples: a name as the system of the
// build spells it, so that a user can copy it. One file per system, chosen by
// the build.
#pragma once

#include <string_view>

namespace korvan::ctl {

std::string_view examplePortName();

} // namespace korvan::ctl
