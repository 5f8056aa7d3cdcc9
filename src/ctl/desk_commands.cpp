#include "ctl/desk_commands.h"

#include "core/adapter_choice.h"
#include "core/adapter_lines.h"
#include "core/next_step.h"
#include "discovery/discovery.h"
#include "core/startup_decision.h"
#include "core/switch_cycle.h"

#include <vector>

namespace korvan::ctl {
namespace {

constexpr const char* Prefix = "korvanctl: ";

// A message that names a port, with every mention of the port as
// printableName shows it, so that one message stays one line.
std::string withPrintablePort(std::string message, const std::string& port)
{
    const std::string shown = printableName(port);
    if (port.empty() || shown == port)
        return message;
    for (std::size_t at = message.find(port); at != std::string::npos; at = message.find(port, at + shown.size()))
        message.replace(at, port.size(), shown);
    return message;
}

ExitCode exitCodeOf(link::ResultCode result)
{
    switch (result) {
    case link::ResultCode::LinkOk:
        return ExitSuccess;
    case link::ResultCode::LinkPortError:
        return ExitPortFailure;
    case link::ResultCode::LinkNoAnswer:
        return ExitSilent;
    case link::ResultCode::AdapterNotFound:
        return ExitNotFound;
    }
    return ExitNotFound;
}

} // namespace

Desk::Desk(RegistryFactory registry, Console console, bool json, std::chrono::milliseconds busyPatience)
    : registry_(std::move(registry))
    , console_(console)
    , json_(json)
{
    link_.setBusyPatience(busyPatience);
}

ExitCode Desk::judge(const core::Identification& identified)
{
    if (!identified.notChosen.empty()) {
        console_.err << Prefix << printableName(identified.notChosen);
        if (identified.matches == 0) {
            console_.err << "; 'korvanctl list' shows each adapter's serial and usb place\n";
            return ExitNotFound;
        }
        console_.err << "; choose one by serial: or usb:\n";
        return ExitUsage;
    }
    const std::string reason = core::failureReason(identified);
    if (reason.empty())
        return ExitSuccess;
    console_.err << Prefix << withPrintablePort(reason, identified.port) << '\n'
                 << Prefix << withPrintablePort(core::nextStep(identified), identified.port) << '\n';
    if (core::failureKind(identified) == core::FailureKind::PortDenied)
        console_.err << withPrintablePort(core::failureAdvice(identified), identified.port);
    if (identified.result == link::ResultCode::LinkPortError && identified.failure.error == link::PortError::InUse)
        console_.err << Prefix << "gave up waiting for the port; --wait SECONDS waits longer\n";
    // An adapter that answered but gave no valid line state counts as silent.
    return identified.result == link::ResultCode::LinkOk ? ExitSilent : exitCodeOf(identified.result);
}

ProbeOutcome Desk::probeOutcome(const core::Identification& identified)
{
    ProbeOutcome outcome;
    switch (identified.result) {
    case link::ResultCode::LinkOk:
        outcome.firmware = identified.firmware;
        break;
    case link::ResultCode::LinkPortError:
        outcome.error = identified.failure.systemText;
        console_.err << withPrintablePort(core::failureAdvice(identified), identified.port);
        break;
    default:
        outcome.error = identified.failure.error == link::PortError::None ? "no answer" : identified.failure.systemText;
        break;
    }
    return outcome;
}

// Every candidate is probed at once, each on its own port; the rows keep the walk's order.
ExitCode Desk::list(bool probeEach)
{
    std::vector<discovery::Candidate> candidates = discovery::findCandidates(*registry_());
    std::vector<core::Identification> probed;
    if (probeEach) {
        std::vector<std::string> ports;
        for (const discovery::Candidate& candidate : candidates)
            ports.push_back(candidate.port);
        probed = core::identifyEach(ports, link_);
    }
    std::vector<ListedCandidate> listed;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::optional<ProbeOutcome> outcome;
        if (probeEach)
            outcome = probeOutcome(probed[i]);
        listed.push_back({ std::move(candidates[i]), std::move(outcome) });
    }

    if (listed.empty() && !json_)
        console_.err << Prefix << "no adapter candidates found\n";
    console_.out << formatCandidates(listed, json_);
    return ExitSuccess;
}

ExitCode Desk::status(const core::AdapterTarget& target)
{
    const core::Identification identified = core::identifyTarget(target, registry_, link_);
    const ExitCode exit = judge(identified);
    if (exit == ExitSuccess)
        console_.out << formatState({ identified.port, identified.firmware, *identified.lineState }, json_);
    return exit;
}

ExitCode Desk::change(const core::AdapterTarget& target, const SwitchRequest& request)
{
    const core::IdentifiedSwitch done = core::identifyAndSwitch(
        link_,
        [&](link::AdapterLink& link, core::AfterProbe after) {
            return core::identifyTarget(target, registry_, link, after);
        },
        lineSwitchOf(request));
    const core::Identification& identified = done.identified;
    if (const ExitCode exit = judge(identified); exit != ExitSuccess)
        return exit;

    const core::SwitchOutcome& outcome = *done.outcome;
    switch (outcome.failure) {
    case core::SwitchFailure::NotSwitchable:
        console_.err << Prefix << "firmware " << firmwareWord(identified.firmware) << " switches only "
                     << namesOfBits(core::AlwaysOfferedBit) << "; refused: " << namesOfBits(outcome.refused) << '\n';
        return ExitNotOffered;
    case core::SwitchFailure::None:
        console_.out << formatState({ identified.port, identified.firmware, *outcome.after }, json_);
        return ExitSuccess;
    default:
        console_.err << Prefix << "the adapter on " << printableName(identified.port)
                     << " reported no line state after the write\n";
        return ExitSilent;
    }
}

} // namespace korvan::ctl
