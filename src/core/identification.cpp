#include "core/identification.h"

#include "core/adapter_lines.h"
#include "core/probe_batch.h"
#include "discovery/discovery.h"

#include <functional>

namespace korvan::core {
namespace {

using link::ResultCode;

// One probe of one port: what it learnt travels in the result.
Identification probePort(const std::string& port, link::AdapterLink& link, AfterProbe after)
{
    Identification probed;
    probed.port = port;
    // A device the system gives no port name would be opened as "",
    // which fails for a reason the user cannot act on.
    if (port.empty()) {
        probed.result = ResultCode::LinkPortError;
        probed.failure = { link::PortError::NotFound, "the system names no port for the adapter" };
        return probed;
    }
    const link::Opened opened = link.open(port, link::Identify::Yes);
    probed.result = opened.result;
    if (probed.result == ResultCode::LinkOk) {
        probed.firmware = opened.firmware;
        if (opened.lineStateReply)
            probed.lineState = statusMask(opened.lineStateReply->wire());
    } else {
        probed.failure = link.portFailure();
    }
    if (probed.result != ResultCode::LinkOk || after == AfterProbe::Close)
        link.close();
    return probed;
}

// Hands the walk each probe's result and remembers the last, so that the
// result of the walk (always that of the last probe made) comes with its details.
class Prober {
public:
    explicit Prober(std::function<Identification(const std::string&)> probe)
        : probe_(std::move(probe))
    {
    }

    ResultCode operator()(const std::string& port)
    {
        last_ = probe_(port);
        return last_.result;
    }

    // The walk's outcome, with the details of the probe that decided it.
    Identification outcome(const discovery::Discovery& walk) const
    {
        Identification found;
        found.result = walk.result;
        found.port = walk.MainPort;
        if (walk.result != ResultCode::AdapterNotFound) {
            found.firmware = last_.firmware;
            found.lineState = last_.lineState;
            found.failure = last_.failure;
        }
        return found;
    }

private:
    std::function<Identification(const std::string&)> probe_;
    Identification last_;
};

} // namespace

Identification identifyBySearch(const discovery::DeviceRegistry& registry, link::AdapterLink& link, AfterProbe after,
                                const LinkMaker& makeLink)
{
    std::vector<std::string> ports;
    for (const discovery::Candidate& candidate : discovery::findCandidates(registry))
        ports.push_back(candidate.port);
    ProbeBatch batch(
        std::move(ports), link,
        [after](const std::string& port, link::AdapterLink& own) { return probePort(port, own, after); }, makeLink);
    Prober prober([&batch](const std::string& port) { return batch.next(port); });
    const discovery::Discovery walk = discovery::discoverAdapter(registry, std::ref(prober));
    batch.finish(after);
    return prober.outcome(walk);
}

std::vector<Identification> identifyEach(const std::vector<std::string>& ports, link::AdapterLink& link)
{
    return ProbeBatch(
               ports, link,
               [](const std::string& port, link::AdapterLink& own) { return probePort(port, own, AfterProbe::Close); })
        .all();
}

Identification identifyOnPort(const std::string& port, link::AdapterLink& link, AfterProbe after)
{
    Prober prober([&](const std::string& named) { return probePort(named, link, after); });
    const ResultCode result = prober(port);
    return prober.outcome({ result, port });
}

} // namespace korvan::core
