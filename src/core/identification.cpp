#include "core/identification.h"

#include "core/adapter_lines.h"
#include "discovery/discovery.h"

namespace korvan::core {
namespace {

using link::ResultCode;

// Probes one port and remembers what the probe learnt, so that the result of
// the walk (always that of the last probe made) comes with its details.
class Prober {
public:
    Prober(link::AdapterLink& link, AfterProbe after)
        : link_(link)
        , after_(after)
    {
    }

    ResultCode operator()(const std::string& port)
    {
        last_ = {};
        last_.port = port;
        // A device the system gives no port name would be opened as "",
        // which fails for a reason the user cannot act on.
        if (port.empty()) {
            last_.result = ResultCode::LinkPortError;
            last_.failure = { link::PortError::NotFound, "the system names no port for the adapter" };
            return last_.result;
        }
        last_.result = link_.OpenCOMP(port, link::Identify::Yes);
        if (last_.result == ResultCode::LinkOk) {
            last_.firmware = link_.FirmwareVersion;
            last_.lineState = statusMask(link_.ReplyBuf);
        } else if (last_.result == ResultCode::LinkPortError) {
            last_.failure = link_.portFailure();
        }
        if (last_.result != ResultCode::LinkOk || after_ == AfterProbe::Close)
            link_.CloseCOMP();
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
    link::AdapterLink& link_;
    AfterProbe after_;
    Identification last_;
};

} // namespace

Identification identifyBySearch(const discovery::DeviceRegistry& registry, link::AdapterLink& link, AfterProbe after)
{
    Prober prober(link, after);
    const discovery::Discovery walk = discovery::discoverAdapter(registry, std::ref(prober));
    return prober.outcome(walk);
}

Identification identifyOnPort(const std::string& port, link::AdapterLink& link, AfterProbe after)
{
    Prober prober(link, after);
    const ResultCode result = prober(port);
    return prober.outcome({ result, port });
}

} // namespace korvan::core
