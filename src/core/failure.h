// A failure to reach the adapter, as values first and words last.
//
// The link reports what the system said as values (its words, its code, how
// long a busy port was waited for, who held it); identification adds which
// port it was. Here those values are sorted once into a kind, and the kinds
// into the few groups front ends answer differently (an exit code, an error
// kind of the C library, an HTTP status). The sentences are made here too,
// but with the port as the front end shows it (korvanctl escapes bytes a
// terminal would act on, the Windows message box shortens a very long name),
// so no front end ever searches a sentence for the port to replace it.
#pragma once

#include "core/identification.h"
#include "core/switch_cycle.h"
#include "link/serial_port.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvan::core {

enum class FailureKind {
    AdapterNotFound,  // no device of either adapter among the system's devices
    AdapterNotChosen, // a selector named no single adapter
    NoPortName,       // the adapter's device has no serial port
    PortMissing,      // no such port, or its adapter unplugged
    PortInUse,        // another program holds the port
    PortDenied,       // this user may not open the port
    PortUnusable,     // not a serial port the adapter can be reached on
    PortFailed,       // the port failed while it was being opened
    DeviceFailed,     // the device failed once its port was open
    AdapterSilent,    // the port opened, but nothing answered as an adapter
    NoLineState,      // the adapter answered, but gave no line state
};

enum class FailureGroup {
    NotFound,  // nothing to talk to, a selector that matched no adapter included
    NotChosen, // a selector matched several adapters
    Port,      // the port would not open; nothing was sent
    Silent,    // the port opened, but the adapter gave no usable answer
};

// The kind of an identification that gave no usable adapter; nothing when it did.
std::optional<FailureKind> failureKind(const Identification& identification);
// Its group; nothing when it gave a usable adapter.
std::optional<FailureGroup> failureGroup(const Identification& identification);

// "PORT: the system's words, still after waiting N ms; held by WHO", the
// parts that are known; without the port when shownPort is empty.
std::string portFailureWords(const link::PortFailure& failure, std::string_view shownPort);

// Why identification did not give a usable adapter, as one line without a
// full stop; empty when it did. Names the port and the system's words.
std::string failureReason(const Identification& identification, std::string_view shownPort);
std::string failureReason(const Identification& identification);
// Advice for a failure the user can mend (a port refused to this user, or
// held by another program), or empty; whole lines, each ended by a newline.
std::string failureAdvice(const Identification& identification, std::string_view shownPort);
std::string failureAdvice(const Identification& identification);

// Why a read or switch on an identified adapter came to nothing, for the
// failures that are the port's or the adapter's (PortNotOpened,
// NoStateBefore, NoStateAfter); empty for the others, which each front end
// words with what it knows of the request.
std::string cycleFailureReason(const SwitchOutcome& outcome, std::string_view shownPort);

} // namespace korvan::core
