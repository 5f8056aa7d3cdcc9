#include "core/switch_cycle.h"

#include "core/adapter_lines.h"

namespace korvan::core {

std::optional<std::uint8_t> readLineState(link::AdapterLink& link)
{
    link.ReplyBuf.fill(0);
    link.WriteBUFCAN(link::CmdReadPins, 0, {});
    return statusMask(link.ReplyBuf);
}

SwitchOutcome switchFromState(link::AdapterLink& link, std::uint8_t current, const MaskDecision& decide)
{
    SwitchOutcome outcome;
    outcome.before = current;
    const std::optional<std::uint8_t> mask = decide(current);
    if (!mask) {
        outcome.failure = SwitchFailure::NotSwitchable;
        return outcome;
    }
    // The write's own reply says nothing the state read after it does not.
    link.ReplyBuf.fill(0);
    link.WriteBUFCAN(link::CmdWritePins, 1, { &*mask, 1 });
    outcome.after = readLineState(link);
    if (!outcome.after)
        outcome.failure = SwitchFailure::NoStateAfter;
    return outcome;
}

SwitchOutcome runSwitchCycle(link::AdapterLink& link, const std::string& port, const MaskDecision& decide)
{
    SwitchOutcome outcome;
    switch (link.OpenCOMP(port, link::Identify::No)) {
    case link::ResultCode::LinkOk:
        break;
    case link::ResultCode::LinkPortError:
        return { SwitchFailure::PortNotOpened, {}, {}, link.portFailure() };
    default:
        // The port opened and then failed: the adapter is gone, not the port refused.
        outcome.failure = SwitchFailure::NoStateBefore;
        outcome.portFailure = link.portFailure();
        return outcome;
    }
    if (const std::optional<std::uint8_t> current = readLineState(link))
        outcome = switchFromState(link, *current, decide);
    else
        outcome.failure = SwitchFailure::NoStateBefore;
    outcome.portFailure = link.portFailure();
    link.CloseCOMP();
    return outcome;
}

} // namespace korvan::core
