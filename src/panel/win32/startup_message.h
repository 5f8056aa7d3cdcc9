// The text of the box that tells why start-up failed, for MessageBoxW.
//
// The message is its first line, the next step its second, and the details
// follow after a blank line, as the core words them; a number is never
// wrapped away from the word beside it. A port name is whatever the user typed after --port, and a message
// box grows as wide as its longest word: a name of a few thousand characters
// would push the box and its OK button off the screen. So a name longer than
// MaxShownPortCharacters is shown by its start and its end around an
// ellipsis; the name itself stays whole inside.
#pragma once

#include "core/startup_decision.h"

#include <cstddef>
#include <string>

namespace korvan::panel::win32 {

inline constexpr std::size_t MaxShownPortCharacters = 48;

// A port's name as the box shows it: whole up to MaxShownPortCharacters,
// else its start and its end around an ellipsis.
std::string shownPortName(const std::string& port);
// The outcome's texts name the port as shownPortName gives it.
std::wstring startupFailureText(const core::StartupOutcome& outcome);

} // namespace korvan::panel::win32
