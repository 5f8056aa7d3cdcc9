/*
 * Sorts a finished identification into a kind and the kind into a group, and words the same values
 * for the user. failureKind is the base of both failureGroup and failureAdvice, but failureReason
 * switches on the result by itself, so a new result or a changed rule has to be carried into both.
 * Everything is worked out from the values passed in; no port is touched and no state is kept.
 */
#include "core/failure.h"

#include "discovery/adapter_ids.h"
#include "link/port_access_hint.h"

namespace korvan::core {

using link::PortError;
using link::ResultCode;

namespace {

FailureKind kindOfPortFailure(const Identification& identification)
{
    switch (identification.failure.error) {
    case PortError::NotFound:
        // NotFound covers two cases. probePort reports it with an empty port when the device has
        // no port name; with a name, it is the port that is missing.
        return identification.port.empty() ? FailureKind::NoPortName : FailureKind::PortMissing;
    case PortError::InUse:
        return FailureKind::PortInUse;
    case PortError::PermissionDenied:
        return FailureKind::PortDenied;
    case PortError::Unsupported:
    case PortError::Refused:
        return FailureKind::PortUnusable;
    default:
        return FailureKind::PortFailed;
    }
}

} // namespace

std::optional<FailureKind> failureKind(const Identification& identification)
{
    // The result is judged before the line state, as a failed probe has no line state either and
    // would otherwise be taken for an adapter that answered.
    switch (identification.result) {
    case ResultCode::AdapterNotFound:
        // A reason in notChosen is the only thing that tells a selector's refusal from a search
        // that found nothing.
        return identification.notChosen.empty() ? FailureKind::AdapterNotFound : FailureKind::AdapterNotChosen;
    case ResultCode::LinkPortError:
        return kindOfPortFailure(identification);
    case ResultCode::LinkNoAnswer:
        // The port opened, so a failure now is the device's, not the port's.
        return identification.failure.error == PortError::None ? FailureKind::AdapterSilent : FailureKind::DeviceFailed;
    case ResultCode::LinkOk:
        break;
    }
    // Reached when the link is fine but no status reply came, or statusMask turned it down.
    if (!identification.lineState)
        return FailureKind::NoLineState;
    return std::nullopt;
}

std::optional<FailureGroup> failureGroup(const Identification& identification)
{
    const std::optional<FailureKind> kind = failureKind(identification);
    if (!kind)
        return std::nullopt;
    // Lists each kind and has no default, so a compiler that checks switches over enums can point
    // out a kind added later.
    switch (*kind) {
    case FailureKind::AdapterNotFound:
        return FailureGroup::NotFound;
    case FailureKind::AdapterNotChosen:
        // The same kind falls into two groups: a selector with 0 matches is "not found", one with
        // 2 or more is "not chosen".
        return identification.matches == 0 ? FailureGroup::NotFound : FailureGroup::NotChosen;
    case FailureKind::NoPortName:
    case FailureKind::PortMissing:
    case FailureKind::PortInUse:
    case FailureKind::PortDenied:
    case FailureKind::PortUnusable:
    case FailureKind::PortFailed:
        return FailureGroup::Port;
    case FailureKind::DeviceFailed:
    case FailureKind::AdapterSilent:
    case FailureKind::NoLineState:
        break;
    }
    return FailureGroup::Silent;
}

// With all parts known, a port held for 500 ms reads "COM3: WORDS, still after waiting 500 ms;
// held by WHO", where WORDS are the system's.
std::string portFailureWords(const link::PortFailure& failure, std::string_view shownPort)
{
    std::string words = shownPort.empty() ? std::string() : std::string(shownPort) + ": ";
    words += failure.systemWords.empty() ? "the system gave no reason" : failure.systemWords;
    // The wait is told only for a busy port and only when there was one, so "0 ms" is never shown.
    if (failure.error == PortError::InUse && failure.waited.count() > 0)
        words += ", still after waiting " + std::to_string(failure.waited.count()) + " ms";
    if (!failure.holder.empty())
        words += "; held by " + failure.holder;
    return words;
}

std::string failureReason(const Identification& identification, std::string_view shownPort)
{
    const std::string port(shownPort);
    switch (identification.result) {
    case ResultCode::AdapterNotFound:
        // The selector's reason is complete as it stands and already names the ports it matched,
        // so shownPort is not added.
        if (!identification.notChosen.empty())
            return identification.notChosen;
        return "no adapter found among the devices of this system; looked for a bridge adapter ("
            + std::string(discovery::BridgeAdapterIds) + ") and a hub adapter ("
            + std::string(discovery::HubAdapterVendor) + " with PID_55D3 and PID_55D2)";
    case ResultCode::LinkPortError:
        // Every port error but InUse shares the sentence below; the system's words then carry the
        // difference.
        if (identification.failure.error == PortError::InUse)
            return "the port is in use by another program: " + portFailureWords(identification.failure, port);
        return "cannot open the port: " + portFailureWords(identification.failure, port);
    case ResultCode::LinkNoAnswer:
        // The same test as in failureKind: an error recorded after the port opened means the
        // device failed, and without one there are no system words to quote, only silence.
        if (identification.failure.error != PortError::None)
            return "the adapter on " + port
                + " is gone or not answering: " + portFailureWords(identification.failure, port);
        return "no answer from an adapter on " + port;
    case ResultCode::LinkOk:
        break;
    }
    if (!identification.lineState)
        return "the adapter on " + port + " reported no line state";
    return {};
}

// For callers that show the port's name unchanged.
std::string failureReason(const Identification& identification)
{
    return failureReason(identification, identification.port);
}

std::string failureAdvice(const Identification& identification, std::string_view shownPort)
{
    // A usable adapter has no kind, so NoLineState stands in for it: that kind gets no advice, and
    // success ends in the same empty string.
    switch (failureKind(identification).value_or(FailureKind::NoLineState)) {
    case FailureKind::PortDenied:
        return link::portAccessHint(identification.port, shownPort);
    case FailureKind::PortInUse:
        // Not a matter of rights: running the program as an administrator
        // would not free the port.
        return std::string(shownPort) + " is held by another program: close it, then try again.\n";
    default:
        return {};
    }
}

std::string failureAdvice(const Identification& identification)
{
    return failureAdvice(identification, identification.port);
}

std::string cycleFailureReason(const SwitchOutcome& outcome, std::string_view shownPort)
{
    const std::string port(shownPort);
    // Works from a SwitchOutcome, not an Identification, so the port's failure comes from
    // portFailure and the port's name from the caller alone.
    switch (outcome.failure) {
    case SwitchFailure::PortNotOpened:
        return "cannot open the port: " + portFailureWords(outcome.portFailure, port);
    case SwitchFailure::NoStateBefore:
        return "no line state from the adapter on " + port;
    // Worded apart from NoStateBefore, as here the write came first and the lines may already have
    // changed.
    case SwitchFailure::NoStateAfter:
        return "the adapter on " + port + " reported no line state after the write";
    case SwitchFailure::None:
    case SwitchFailure::Mistaken:
    case SwitchFailure::NotSwitchable:
        break;
    }
    return {};
}

} // namespace korvan::core
