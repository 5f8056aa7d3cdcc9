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

#include "core/identification.h"

#include <optional>
#include <string>

namespace korvan::core {

enum class FailureKind {
    AdapterNotFound,  // no device of either adapter among the system's devices
    AdapterNotChosen, // a selector named no single adapter
    NoPortName,       // the adapter's device has no serial port
    PortMissing,      // no such port, or its adapter unplugged
    PortInUse,        // another program holds the port
    PortDenied,       // this user may not open the port
    PortUnusable,     // not a serial port the adapter can be reached on
    DeviceFailed,     // the port or the device failed once found
    AdapterSilent,    // the port opened, but nothing answered as an adapter
    NoLineState,      // the adapter answered, but gave no line state
};

enum class WordsFor { Windows, OtherSystems };

// The words of the system this program was built for.
WordsFor thisSystemsWords();

// The kind of an identification that gave no usable adapter; nothing when it did.
std::optional<FailureKind> failureKind(const Identification& identification);

// One sentence, ended by a full stop, without a newline.
std::string nextStep(FailureKind kind, const std::string& port, WordsFor system = thisSystemsWords());
// The next step after an identification; empty when it gave a usable adapter.
std::string nextStep(const Identification& identification, WordsFor system = thisSystemsWords());

} // namespace korvan::core
