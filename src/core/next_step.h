// What a technician does next after each failure to reach the adapter.
//
// A failure is first sorted into a kind by what the system said (the port
// does not exist, another program holds it, the device stayed silent ...);
// each kind has one sentence per system in one table, naming the port
// where that helps, so the window's start-up message and korvanctl give the
// same next step. Windows sends a technician to Device Manager and to
// README.txt's drivers; elsewhere korvanctl list shows what the system sees.
// The sentences follow the reason in the system's words, never replace it.
#pragma once

#include "core/failure.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvan::core {

enum class WordsFor { Windows, OtherSystems };

// The words of the system this program was built for.
WordsFor thisSystemsWords();

// One sentence, ended by a full stop, without a newline, naming the port as shownPort.
std::string nextStep(FailureKind kind, std::string_view shownPort, WordsFor system = thisSystemsWords());
// The next step after an identification; empty when it gave a usable adapter.
std::string nextStep(const Identification& identification, std::string_view shownPort,
                     WordsFor system = thisSystemsWords());
std::string nextStep(const Identification& identification, WordsFor system = thisSystemsWords());

} // namespace korvan::core
