// What to tell a user whom the system refused a serial port.
//
// A port the user may not open is nearly always a device node owned by a
// group the user is not in. The hint names that group, read from the node
// itself rather than guessed, and says how to join it; it also points at the
// udev rule the package installs, which grants the logged-in user both
// adapter variants without any group. The text is plain sentences with no
// reference to how the program was started, so a window can show it as the
// details of an error box and a command-line tool can print it as is.
#pragma once

#include <string>
#include <string_view>

namespace korvan::link {

// Several lines of advice, each ended by a newline, for a device this user
// was refused; the text names it as shownDevice.
std::string portAccessHint(const std::string& device, std::string_view shownDevice);

} // namespace korvan::link
