/*
 * Carries out a switch over the link as a read, a plan, a write and a second read. The cycles
 * differ in how they get the first state: runSwitchCycle opens a known port and reads it, while
 * identifyAndSwitch takes it from identification. Both then go through switchFromState, which
 * leaves the port open for them to close. Failures are returned in the outcome, with before and
 * after filled as far as the cycle got.
 */
#include "core/switch_cycle.h"

#include "core/adapter_lines.h"

namespace korvan::core {

std::optional<std::uint8_t> readLineState(link::AdapterLink& link)
{
    const std::optional<link::Frame> reply = link.exchange(link::Frame(link::CmdReadPins));
    // Empty both when no reply came and when statusMask finds no valid state in it, so callers
    // cannot tell the two apart.
    return reply ? statusMask(reply->wire()) : std::nullopt;
}

SwitchOutcome switchFromState(link::AdapterLink& link, std::uint8_t current, std::uint16_t firmware,
                              const LineSwitch& request)
{
    SwitchOutcome outcome;
    outcome.before = current;
    // Checked here as well as in the cycles, because this function can be called directly and
    // planSwitch expects a request without a mistake.
    if (mistakeIn(request) != SwitchMistake::None) {
        outcome.failure = SwitchFailure::Mistaken;
        return outcome;
    }
    const SwitchPlan plan = planSwitch(request, current, firmware);
    if (plan.refused) {
        outcome.failure = SwitchFailure::NotSwitchable;
        outcome.refused = plan.refused;
        return outcome;
    }
    // No line was named, so the state just read serves as the result and nothing is sent.
    if (!plan.mask) {
        outcome.after = current;
        return outcome;
    }
    // The write's own reply says nothing the state read after it does not.
    static_cast<void>(link.exchange(link::Frame(link::CmdWritePins, { &*plan.mask, 1 })));
    // The state is not compared with the mask written: any valid state counts as success, and a
    // caller that needs a certain line must look at after.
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
    switch (link.open(port, link::Identify::No).result) {
    case link::ResultCode::LinkOk:
        return std::nullopt;
    case link::ResultCode::LinkPortError:
        return SwitchOutcome { SwitchFailure::PortNotOpened, {}, {}, 0, link.portFailure() };
    default:
        return SwitchOutcome { SwitchFailure::NoStateBefore, {}, {}, 0, link.portFailure() };
    }
}

} // namespace

SwitchOutcome runSwitchCycle(link::AdapterLink& link, const std::string& port, std::uint16_t firmware,
                             const LineSwitch& request)
{
    // Checked before the open, so that a mistaken request never touches the port.
    if (mistakeIn(request) != SwitchMistake::None)
        return { SwitchFailure::Mistaken, {}, {}, 0, {} };
    if (std::optional<SwitchOutcome> failed = openForCycle(link, port))
        return *failed;
    SwitchOutcome outcome;
    if (const std::optional<std::uint8_t> current = readLineState(link))
        outcome = switchFromState(link, *current, firmware, request);
    else
        outcome.failure = SwitchFailure::NoStateBefore;
    // Copied whether or not the state was read, so a device that failed during the cycle is
    // reported with its reason.
    outcome.portFailure = link.portFailure();
    link.close();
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
    link.close();
    return outcome;
}

IdentifiedSwitch identifyAndSwitch(link::AdapterLink& link, const IdentifyStep& identify, const LineSwitch& request)
{
    IdentifiedSwitch done;
    if (mistakeIn(request) != SwitchMistake::None) {
        // Identification has not run here, so identified still holds its default, AdapterNotFound.
        // Callers must look at outcome first to tell a mistaken request from a missing adapter.
        done.outcome = SwitchOutcome { SwitchFailure::Mistaken, {}, {}, 0, {} };
        return done;
    }
    done.identified = identify(link, AfterProbe::KeepOpen);
    // Without a line state there is nothing to build a mask from, so outcome stays empty and
    // identified tells why.
    if (done.identified.result == link::ResultCode::LinkOk && done.identified.lineState)
        done.outcome = switchFromState(link, *done.identified.lineState, done.identified.firmware, request);
    // KeepOpen leaves the port of a successful probe open, so it is closed here even when no
    // switch was made.
    link.close();
    return done;
}

} // namespace korvan::core
