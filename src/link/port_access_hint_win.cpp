#include "link/port_access_hint.h"

namespace korvan::link {

// Windows refuses a COM port to a second opener, not to a user, so the fix is
// to find the program that holds it.
std::string portAccessHint(const std::string&, std::string_view shownDevice)
{
    return std::string(shownDevice) + " is held by another program. Close the program that uses it, then try again.\n";
}

} // namespace korvan::link
