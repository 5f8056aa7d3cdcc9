#include "core/startup_decision.h"

#include "core/adapter_lines.h"
#include "core/next_step.h"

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

StartupOutcome startupOutcome(const Identification& identification, std::string_view shownPort)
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
        outcome.message = "KORVAN NOT FOUND ON " + std::string(shownPort) + "!";
        break;
    case ResultCode::AdapterNotFound:
        outcome.message = NotFoundMessage;
        break;
    }
    outcome.nextStep = nextStep(identification, shownPort);
    outcome.details = asSentence(failureReason(identification, shownPort));
    // Only access refused to this user needs more than the next step says.
    if (failureKind(identification) == FailureKind::PortDenied) {
        if (const std::string advice = failureAdvice(identification, shownPort); !advice.empty())
            outcome.details += "\n\n" + advice;
    }
    return outcome;
}

StartupOutcome startupOutcome(const Identification& identification)
{
    return startupOutcome(identification, identification.port);
}

} // namespace korvan::core
