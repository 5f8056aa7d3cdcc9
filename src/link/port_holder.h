// Who holds a serial port that would not open because it is in use.
//
// Only what the system shows to an ordinary user counts: the lock table and
// the processes whose open files this user may see. A process named by the
// system is reported with its number and command name; nothing is guessed.
#pragma once

#include <string>

namespace korvan::link {

// "process 4242 (minicom)", or empty text when the system does not tell.
std::string describePortHolder(const std::string& portName);

} // namespace korvan::link
