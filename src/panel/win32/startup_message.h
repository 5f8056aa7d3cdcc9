// The text of the box that tells why start-up failed, for MessageBoxW.
//
// The message is its first line, the next step its second, and the details
// follow after a blank line, as the core words them; a number is never
// wrapped away from the word beside it. A port name is whatever the user typed after --port, and a message
// box grows as wide as its longest word: a name of a few thousand characters
// would push the box and its OK button off the screen. So a name longer than
// MaxShownPortCharacters is shown by its start and its end around an
// ellipsis, wherever the text names it; the name itself stays whole inside.
#pragma once

#include "core/startup_decision.h"

#include <cstddef>
#include <string>

namespace korvan::panel::win32 {

inline constexpr std::size_t MaxShownPortCharacters = 48;

// port: the port the outcome is about, empty when none was probed.
std::wstring startupFailureText(const core::StartupOutcome& outcome, const std::string& port);

} // namespace korvan::panel::win32
