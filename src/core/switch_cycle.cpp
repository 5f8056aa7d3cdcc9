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

namespace {

// Opens the port for a cycle. A port that opened and then failed is the
// adapter gone, not the port refused.
std::optional<SwitchOutcome> openForCycle(link::AdapterLink& link, const std::string& port)
{
    switch (link.OpenCOMP(port, link::Identify::No)) {
    case link::ResultCode::LinkOk:
        return std::nullopt;
    case link::ResultCode::LinkPortError:
        return SwitchOutcome { SwitchFailure::PortNotOpened, {}, {}, link.portFailure() };
    default:
        return SwitchOutcome { SwitchFailure::NoStateBefore, {}, {}, link.portFailure() };
    }
}

} // namespace

SwitchOutcome runSwitchCycle(link::AdapterLink& link, const std::string& port, const MaskDecision& decide)
{
    if (std::optional<SwitchOutcome> failed = openForCycle(link, port))
        return *failed;
    SwitchOutcome outcome;
    if (const std::optional<std::uint8_t> current = readLineState(link))
        outcome = switchFromState(link, *current, decide);
    else
        outcome.failure = SwitchFailure::NoStateBefore;
    outcome.portFailure = link.portFailure();
    link.CloseCOMP();
    return outcome;
}

SwitchOutcome runReadCycle(link::AdapterLink& link, const std::string& port)
{
    if (std::optional<SwitchOutcome> failed = openForCycle(link, port))
        return *failed;
    SwitchOutcome outcome;
    outcome.before = readLineState(link);
    if (!outcome.before)
        outcome.failure = SwitchFailure::NoStateBefore;
    outcome.portFailure = link.portFailure();
    link.CloseCOMP();
    return outcome;
}

} // namespace korvan::core
