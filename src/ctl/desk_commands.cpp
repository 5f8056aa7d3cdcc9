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

core::Identification Desk::identify(const std::optional<std::string>& port, core::AfterProbe after)
{
    return port ? core::identifyOnPort(*port, link_, after) : core::identifyBySearch(*registry_(), link_, after);
}

ExitCode Desk::judge(const core::Identification& identified)
{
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

ExitCode Desk::choose(const discovery::AdapterSelector& selector, std::string& port)
{
    const core::AdapterChoice choice = core::chooseAdapter(*registry_(), selector);
    if (choice.port) {
        port = *choice.port;
        return ExitSuccess;
    }
    console_.err << Prefix << printableName(choice.problem);
    if (choice.matches == 0) {
        console_.err << "; 'korvanctl list' shows each adapter's serial and usb place\n";
        return ExitNotFound;
    }
    console_.err << "; choose one by serial: or usb:\n";
    return ExitUsage;
}

ExitCode Desk::status(const std::optional<std::string>& port)
{
    const core::Identification identified = identify(port, core::AfterProbe::Close);
    const ExitCode exit = judge(identified);
    if (exit == ExitSuccess)
        console_.out << formatState({ identified.port, identified.firmware, *identified.lineState }, json_);
    return exit;
}

ExitCode Desk::change(const std::optional<std::string>& port, const SwitchRequest& request)
{
    const core::Identification identified = identify(port, core::AfterProbe::KeepOpen);
    const ExitCode exit = judge(identified);
    if (exit != ExitSuccess) {
        link_.CloseCOMP();
        return exit;
    }

    const std::uint16_t firmware = identified.firmware;
    std::uint8_t refused = 0;
    const core::SwitchOutcome outcome
        = core::switchFromState(link_, *identified.lineState, [&](std::uint8_t current) -> std::optional<std::uint8_t> {
              const SwitchPlan plan = planSwitch(request, current, firmware);
              refused = plan.refused;
              if (plan.refused)
                  return std::nullopt;
              return plan.mask;
          });
    link_.CloseCOMP();

    switch (outcome.failure) {
    case core::SwitchFailure::NotSwitchable:
        console_.err << Prefix << "firmware " << firmwareWord(firmware) << " switches only "
                     << namesOfBits(core::AlwaysOfferedBit) << "; refused: " << namesOfBits(refused) << '\n';
        return ExitNotOffered;
    case core::SwitchFailure::None:
        console_.out << formatState({ identified.port, firmware, *outcome.after }, json_);
        return ExitSuccess;
    default:
        console_.err << Prefix << "the adapter on " << printableName(identified.port)
                     << " reported no line state after the write\n";
        return ExitSilent;
    }
}

} // namespace korvan::ctl
