#include "desk_commands.h"

#include "discovery.h"
#include "switch_panel.h"
#include "pin_lines.h"
#include "port_access_hint.h"
#include "report_format.h"

#include <vector>

namespace korvan::ctl {
namespace {

constexpr const char* Prefix = "korvanctl: ";

} // namespace

Desk::Desk(RegistryFactory registry, Console console, bool json)
    : registry_(std::move(registry))
    , console_(console)
    , json_(json)
{
}

ExitCode Desk::portFailed(const std::string& port)
{
    const link::PortFailure& failure = link_.portFailure();
    console_.err << Prefix << "cannot open the port: " << failure.systemText << '\n';
    if (failure.error == link::PortError::PermissionDenied)
        console_.err << link::portAccessHint(port);
    return ExitPortFailure;
}

Desk::Identified Desk::identify(const std::optional<std::string>& port)
{
    Identified found;
    const discovery::Discovery discovered
        = port ? discovery::discoverAdapterOn(*port, link_) : discovery::discoverAdapter(*registry_(), link_);
    found.port = discovered.MainPort;
    const int result = discovered.result;

    if (result == discovery::AdapterNotFound) {
        console_.err << Prefix << "no adapter found\n";
        found.exit = ExitNotFound;
    } else if (result == link::LinkPortError) {
        found.exit = portFailed(found.port);
    } else if (result != link::LinkOk) {
        console_.err << Prefix << "no answer from an adapter on " << found.port << '\n';
        found.exit = ExitSilent;
    } else if (const auto mask = panel::statusMask(link_.ReplyBuf)) {
        found.mask = *mask;
    } else {
        console_.err << Prefix << "the adapter on " << found.port << " reported no line state\n";
        found.exit = ExitSilent;
    }
    return found;
}

ProbeOutcome Desk::probe(const std::string& port)
{
    ProbeOutcome outcome;
    if (port.empty()) {
        outcome.error = "the system names no port for it";
        return outcome;
    }
    const int result = discovery::probeWithLink(link_, port);
    if (result == link::LinkOk) {
        outcome.firmware = link_.FirmwareVersion;
    } else if (result == link::LinkPortError) {
        outcome.error = link_.portFailure().systemText;
        if (link_.portFailure().error == link::PortError::PermissionDenied)
            console_.err << link::portAccessHint(port);
    } else {
        outcome.error = "no answer";
    }
    return outcome;
}

ExitCode Desk::list(bool probeEach)
{
    std::vector<ListedCandidate> listed;
    for (discovery::Candidate& candidate : discovery::findCandidates(*registry_())) {
        std::optional<ProbeOutcome> outcome;
        if (probeEach)
            outcome = probe(candidate.port);
        listed.push_back({ std::move(candidate), std::move(outcome) });
    }

    if (listed.empty() && !json_)
        console_.err << Prefix << "no adapter candidates found\n";
    console_.out << formatCandidates(listed, json_);
    return ExitSuccess;
}

ExitCode Desk::status(const std::optional<std::string>& port)
{
    const Identified found = identify(port);
    if (found.exit == ExitSuccess)
        console_.out << formatState({ found.port, link_.FirmwareVersion, found.mask }, json_);
    return found.exit;
}

ExitCode Desk::change(const std::optional<std::string>& port, const SwitchRequest& request)
{
    const Identified found = identify(port);
    if (found.exit != ExitSuccess)
        return found.exit;

    const std::uint16_t firmware = link_.FirmwareVersion;
    const SwitchPlan plan = planSwitch(request, found.mask, firmware);
    if (plan.refused) {
        console_.err << Prefix << "firmware " << firmwareWord(firmware) << " switches only "
                     << namesOfBits(panel::AlwaysOfferedBit) << "; refused: " << namesOfBits(plan.refused) << '\n';
        return ExitNotOffered;
    }

    if (link_.OpenCOMP(found.port, 0) != link::LinkOk)
        return portFailed(found.port);
    panel::writeMaskAndReadBack(link_, plan.mask);
    link_.CloseCOMP();

    const auto after = panel::statusMask(link_.ReplyBuf);
    if (!after) {
        console_.err << Prefix << "the adapter on " << found.port << " reported no line state after the write\n";
        return ExitSilent;
    }
    console_.out << formatState({ found.port, firmware, *after }, json_);
    return ExitSuccess;
}

} // namespace korvan::ctl
