/*
 * Hands out the library's own global streams, so their state is shared with other users of
 * std::cout and std::cerr.
 */
#include "console/standard_streams.h"

#include <iostream>

namespace korvan::console {

std::ostream& standardOutput() { return std::cout; }
std::ostream& standardError() { return std::cerr; }

} // namespace korvan::console
