#include "core/startup_decision.h"

#include "core/adapter_lines.h"
#include "core/next_step.h"
#include "discovery/adapter_ids.h"
#include "link/port_access_hint.h"

namespace korvan::core {

using link::ResultCode;

namespace {

std::string asSentence(std::string reason)
{
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    // The system's own words may already end the sentence.
    if (!reason.empty() && (reason.back() == '.' || reason.back() == '!' || reason.back() == '?'))
        return reason;
    return reason + ".";
}

} // namespace

std::string failureReason(const Identification& identification)
{
    switch (identification.result) {
    case ResultCode::AdapterNotFound:
        if (!identification.notChosen.empty())
            return identification.notChosen;
        return "no adapter found among the devices of this system; looked for a bridge adapter ("
            + std::string(discovery::BridgeAdapterIds) + ") and a hub adapter ("
            + std::string(discovery::HubAdapterVendor) + " with PID_55D3 and PID_55D2)";
    case ResultCode::LinkPortError:
        if (identification.failure.error == link::PortError::InUse)
            return "the port is in use by another program: " + identification.failure.systemText;
        return "cannot open the port: " + identification.failure.systemText;
    case ResultCode::LinkNoAnswer:
        // The port opened, so a failure now is the device's, not the port's.
        if (identification.failure.error != link::PortError::None)
            return "the adapter on " + identification.port
                + " is gone or not answering: " + identification.failure.systemText;
        return "no answer from an adapter on " + identification.port;
    case ResultCode::LinkOk:
        break;
    }
    if (!identification.lineState)
        return "the adapter on " + identification.port + " reported no line state";
    return {};
}

std::string failureAdvice(const Identification& identification)
{
    if (identification.result != ResultCode::LinkPortError)
        return {};
    switch (identification.failure.error) {
    case link::PortError::PermissionDenied:
        return link::portAccessHint(identification.port);
    case link::PortError::InUse:
        // Not a matter of rights: running the program as an administrator
        // would not free the port.
        return identification.port + " is held by another program: close it, then try again.\n";
    default:
        return {};
    }
}

StartupOutcome startupOutcome(const Identification& identification)
{
    StartupOutcome outcome;
    switch (identification.result) {
    case ResultCode::LinkOk:
        // A missing line state is no failure here: the window opens with a
        // blank panel and its caption.
        outcome.windowOpens = true;
        outcome.caption = modelCaption(identification.firmware);
        return outcome;
    case ResultCode::LinkPortError:
        outcome.message = PortOpenErrorMessage;
        break;
    case ResultCode::LinkNoAnswer:
        outcome.message = "KORVAN NOT FOUND ON " + identification.port + "!";
        break;
    case ResultCode::AdapterNotFound:
        outcome.message = NotFoundMessage;
        break;
    }
    outcome.nextStep = nextStep(identification);
    outcome.details = asSentence(failureReason(identification));
    // Only access refused to this user needs more than the next step says.
    if (failureKind(identification) == FailureKind::PortDenied) {
        if (const std::string advice = failureAdvice(identification); !advice.empty())
            outcome.details += "\n\n" + advice;
    }
    return outcome;
}

} // namespace korvan::core
