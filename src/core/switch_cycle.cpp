#include "core/switch_cycle.h"

#include "core/adapter_lines.h"

#include <thread>

namespace korvan::core {
namespace {

using link::ResultCode;

constexpr std::chrono::milliseconds BusyRetryPause { 20 };

ResultCode openWaitingForBusyPort(link::AdapterLink& link, const std::string& port, std::chrono::milliseconds patience)
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const ResultCode result = link.OpenCOMP(port, link::Identify::No);
        if (result == ResultCode::LinkOk || link.portFailure().error != link::PortError::InUse
            || std::chrono::steady_clock::now() + BusyRetryPause > giveUp)
            return result;
        std::this_thread::sleep_for(BusyRetryPause);
    }
}

} // namespace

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

SwitchOutcome runSwitchCycle(link::AdapterLink& link, const std::string& port, const MaskDecision& decide,
                             std::chrono::milliseconds patience)
{
    if (openWaitingForBusyPort(link, port, patience) != ResultCode::LinkOk)
        return { SwitchFailure::PortNotOpened, {}, {}, link.portFailure() };

    SwitchOutcome outcome;
    if (const std::optional<std::uint8_t> current = readLineState(link))
        outcome = switchFromState(link, *current, decide);
    else
        outcome.failure = SwitchFailure::NoStateBefore;
    link.CloseCOMP();
    return outcome;
}

SwitchOutcome runReadCycle(link::AdapterLink& link, const std::string& port, std::chrono::milliseconds patience)
{
    if (openWaitingForBusyPort(link, port, patience) != ResultCode::LinkOk)
        return { SwitchFailure::PortNotOpened, {}, {}, link.portFailure() };
    SwitchOutcome outcome;
    outcome.before = readLineState(link);
    if (!outcome.before)
        outcome.failure = SwitchFailure::NoStateBefore;
    link.CloseCOMP();
    return outcome;
}

} // namespace korvan::core
