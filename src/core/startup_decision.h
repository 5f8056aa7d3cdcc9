// What start-up makes of the identification: a window caption, or the one
// message the user gets before the program ends, with the reason behind it.
//
// The message texts are the desk's long-standing ones and name no reason;
// the next step beside them (core/next_step.h) says what to do, and the
// details what was looked for, which port failed and what the system said.
// The same reasons and steps are what korvanctl prints, so both tell one story.
#pragma once

#include "core/failure.h"

#include <string>
#include <string_view>

namespace korvan::core {

struct StartupOutcome {
    bool windowOpens = false;
    std::string caption;  // when the window opens
    std::string message;  // when it does not
    std::string nextStep; // what to do about it, one sentence
    std::string details;  // why not, in the system's words, and how to get access when that helps
};

// Every text names the port as shownPort.
StartupOutcome startupOutcome(const Identification& identification, std::string_view shownPort);
StartupOutcome startupOutcome(const Identification& identification);

// The caption of every start-up message and the program's name in the task bar.
inline constexpr const char* ApplicationTitle = "KORVAN SWITCHDESK";
inline constexpr const char* PortOpenErrorMessage = "COM PORT OPEN ERROR!";
inline constexpr const char* NotFoundMessage = "KORVAN NOT FOUND!";

} // namespace korvan::core
