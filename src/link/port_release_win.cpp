#include "link/port_release.h"

namespace korvan::link {

// Windows closes every handle of a process that ends, Ctrl-C included, and
// with it the hold on the port; nothing is left to release by hand.
void releasePortsOnStopSignals() { }

} // namespace korvan::link
