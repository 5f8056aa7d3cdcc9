/*
 * Runs the commands that need an adapter or the list of candidates, and turns each result into
 * output and an exit code. status and change share one path: identify the target, let judge
 * explain a failure on the error stream, and read the line state only after judge has returned
 * ExitSuccess. list goes its own way, since a failed probe there is a row of the result and not
 * the end of the command. All of them use the one link_, whose patience with a busy port is set at
 * construction.
 */
#include "ctl/desk_commands.h"

#include "core/adapter_choice.h"
#include "core/adapter_lines.h"
#include "core/failure.h"
#include "core/next_step.h"
#include "discovery/discovery.h"
#include "core/startup_decision.h"
#include "core/switch_cycle.h"

#include <vector>

namespace korvan::ctl {
namespace {

constexpr const char* Prefix = "korvanctl: ";

ExitCode exitCodeOf(core::FailureGroup group)
{
    // Without a default, a compiler can warn when a new group is missing here. Silent leaves the
    // switch and shares the final return.
    switch (group) {
    case core::FailureGroup::NotFound:
        return ExitNotFound;
    case core::FailureGroup::NotChosen:
        return ExitUsage;
    case core::FailureGroup::Port:
        return ExitPortFailure;
    case core::FailureGroup::Silent:
        break;
    }
    return ExitSilent;
}

} // namespace

Desk::Desk(RegistryFactory registry, Console console, bool json, std::chrono::milliseconds busyPatience)
    : registry_(std::move(registry))
    , console_(console)
    , json_(json)
{
    // Set before any command can run, so that probes and switches wait equally long for a busy
    // port.
    link_.setBusyPatience(busyPatience);
}

ExitCode Desk::judge(const core::Identification& identified)
{
    const std::optional<core::FailureKind> kind = core::failureKind(identified);
    if (!kind)
        return ExitSuccess;
    // Relies on every failure kind having a group; the kind was found present just above.
    const core::FailureGroup group = *core::failureGroup(identified);
    // Handled first because the fault lies in the selector: the text comes from notChosen, and the
    // advice about ports below would not fit. The group tells no match, exit 3, from several
    // matches, exit 2.
    if (*kind == core::FailureKind::AdapterNotChosen) {
        console_.err << Prefix << printableName(identified.notChosen)
                     << (group == core::FailureGroup::NotFound
                             ? "; 'korvanctl list' shows each adapter's serial and usb place\n"
                             : "; choose one by serial: or usb:\n");
        return exitCodeOf(group);
    }
    // Bytes a terminal would act on are shown escaped, so one message stays one line.
    const std::string port = printableName(identified.port);
    console_.err << Prefix << core::failureReason(identified, port) << '\n'
                 << Prefix << core::nextStep(identified, port) << '\n';
    if (*kind == core::FailureKind::PortDenied)
        console_.err << core::failureAdvice(identified, port);
    if (*kind == core::FailureKind::PortInUse)
        console_.err << Prefix << "gave up waiting for the port; --wait SECONDS waits longer\n";
    return exitCodeOf(group);
}

// Kinder than judge: an adapter that gave its firmware but no line state still fills its row, as
// the row needs the firmware only. status would fail on the same adapter.
ProbeOutcome Desk::probeOutcome(const core::Identification& identified)
{
    ProbeOutcome outcome;
    const std::optional<core::FailureKind> kind = core::failureKind(identified);
    if (!kind || *kind == core::FailureKind::NoLineState)
        outcome.firmware = identified.firmware;
    else if (*kind == core::FailureKind::AdapterSilent)
        outcome.error = "no answer";
    else
        outcome.error = core::portFailureWords(identified.failure, identified.port);
    // An empty group compares unequal to Port, so a successful probe prints no advice.
    if (core::failureGroup(identified) == core::FailureGroup::Port)
        console_.err << core::failureAdvice(identified, printableName(identified.port));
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
        // Results are matched to candidates by index further down, so the ports must be handed
        // over in the candidates' order.
        probed = core::identifyEach(ports, link_);
    }
    std::vector<ListedCandidate> listed;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::optional<ProbeOutcome> outcome;
        // probed is empty when no probing was asked for, so it may be indexed only under this
        // test. An outcome left empty marks a row that was not probed.
        if (probeEach)
            outcome = probeOutcome(probed[i]);
        listed.push_back({ std::move(candidates[i]), std::move(outcome) });
    }

    // In JSON mode the empty result speaks for itself. Finding nothing, or a probe that fails,
    // still ends list with ExitSuccess.
    if (listed.empty() && !json_)
        console_.err << Prefix << "no adapter candidates found\n";
    console_.out << formatCandidates(listed, json_);
    return ExitSuccess;
}

ExitCode Desk::status(const core::AdapterTarget& target)
{
    const core::Identification identified = core::identifyTarget(target, registry_, link_);
    const ExitCode exit = judge(identified);
    // lineState may be dereferenced only after judge has returned ExitSuccess.
    if (exit == ExitSuccess)
        console_.out << formatState({ identified.port, identified.firmware, *identified.lineState }, json_);
    return exit;
}

ExitCode Desk::change(const core::AdapterTarget& target, const SwitchRequest& request)
{
    // The switch cycle decides what happens after the probe and passes that on as after; the
    // lambda adds which target to look for.
    const core::IdentifiedSwitch done = core::identifyAndSwitch(
        link_,
        [&](link::AdapterLink& link, core::AfterProbe after) {
            return core::identifyTarget(target, registry_, link, after);
        },
        lineSwitchOf(request));
    const core::Identification& identified = done.identified;
    // Must come before outcome is dereferenced, as a failed identification leaves no switch to
    // report on.
    if (const ExitCode exit = judge(identified); exit != ExitSuccess)
        return exit;

    const core::SwitchOutcome& outcome = *done.outcome;
    switch (outcome.failure) {
    // The firmware was recognised but does not switch every line asked for; the message names the
    // lines it does switch and those refused.
    case core::SwitchFailure::NotSwitchable:
        console_.err << Prefix << "firmware " << firmwareWord(identified.firmware) << " switches only "
                     << namesOfBits(core::AlwaysOfferedBit) << "; refused: " << namesOfBits(outcome.refused) << '\n';
        return ExitNotOffered;
    case core::SwitchFailure::None:
        console_.out << formatState({ identified.port, identified.firmware, *outcome.after }, json_);
        return ExitSuccess;
    // Any other failure happened in the switch cycle itself and counts as an adapter that did not
    // answer properly, exit 5.
    default:
        console_.err << Prefix << core::cycleFailureReason(outcome, printableName(identified.port)) << '\n';
        return ExitSilent;
    }
}

} // namespace korvan::ctl
