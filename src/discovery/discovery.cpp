#include "discovery/discovery.h"

#include "discovery/device_key_path.h"
#include "discovery/device_names.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

namespace korvan::discovery {
namespace {

struct HubCondition {
    std::string_view first;
    std::string_view second; // empty: the first literal alone decides
};

// Tested only on names of the hub adapter's vendor. The second one is the
// serial port through which the adapter is reached.
constexpr std::array<HubCondition, 5> hubConditions { {
    { UsbHubClass, {} },
    { "PID_55D3#", ComPortClass },
    { "PID_55D2&MI_00#", ComPortClass },
    { "PID_55D2&MI_02#", ComPortClass },
    { "PID_55D2#", UsbDeviceClass },
} };
constexpr std::size_t hubPortCondition = 1;

bool meets(std::string_view name, const HubCondition& condition)
{
    return contains(name, condition.first) && (condition.second.empty() || contains(name, condition.second));
}

bool isBridgeCandidate(std::string_view name)
{
    return contains(name, BridgeAdapterIds) && contains(name, ComPortClass);
}

} // namespace

std::string PortNameOfDevice(std::string_view deviceName, const DeviceRegistry& registry)
{
    try {
        const auto value = registry.readPortName(DeviceKeyPath(deviceName) + std::string(DeviceParametersKey));
        if (value && registry.isPortName(*value))
            return *value;
    } catch (const std::exception&) {
        // An unreadable value is a device without a port, not a failed discovery.
    }
    return {};
}

namespace {

struct HubScan {
    bool complete = false;
    std::optional<std::string> port; // set once the hub's serial port was met
    std::string_view portDevice;     // the name that gave the port
};

// Meets each condition once, in list order; stops right after the name that
// completes the hub, so later names are never looked up.
HubScan scanForHub(const std::vector<std::string_view>& names, const DeviceRegistry& registry)
{
    HubScan scan;
    std::array<bool, hubConditions.size()> met {};
    for (std::string_view name : names) {
        if (contains(name, HubAdapterVendor)) {
            for (std::size_t i = 0; i < hubConditions.size(); ++i) {
                if (met[i] || !meets(name, hubConditions[i]))
                    continue;
                met[i] = true;
                if (i == hubPortCondition) {
                    scan.port = PortNameOfDevice(name, registry);
                    scan.portDevice = name;
                }
            }
        }
        scan.complete = std::all_of(met.begin(), met.end(), [](bool m) { return m; });
        if (scan.complete)
            break;
    }
    return scan;
}

} // namespace

Discovery discoverAdapter(const DeviceRegistry& registry, const Probe& probe)
{
    Discovery found;
    const std::string list = registry.deviceNameList();
    const auto names = splitDeviceNames(list);

    for (std::string_view name : names) {
        if (!isBridgeCandidate(name))
            continue;
        found.MainPort = PortNameOfDevice(name, registry);
        found.result = probe(found.MainPort);
        if (found.result == link::ResultCode::LinkOk)
            return found;
    }

    // An incomplete hub is never probed, so its port decides nothing and is
    // not named: a failure is reported against the port that failed.
    const HubScan hub = scanForHub(names, registry);
    if (hub.complete) {
        found.MainPort = *hub.port;
        found.result = probe(found.MainPort);
    }
    return found;
}

namespace {

Candidate candidateOf(Variant variant, std::string_view name, std::string port, const DeviceRegistry& registry)
{
    DeviceIdentity identity = registry.identityOf(name);
    return { variant, std::move(port), std::move(identity.serial), std::move(identity.location) };
}

} // namespace

std::vector<Candidate> findCandidates(const DeviceRegistry& registry)
{
    std::vector<Candidate> candidates;
    const std::string list = registry.deviceNameList();
    const auto names = splitDeviceNames(list);
    for (std::string_view name : names) {
        if (isBridgeCandidate(name))
            candidates.push_back(candidateOf(Variant::Bridge, name, PortNameOfDevice(name, registry), registry));
    }
    const HubScan hub = scanForHub(names, registry);
    if (hub.complete)
        candidates.push_back(candidateOf(Variant::Hub, hub.portDevice, *hub.port, registry));
    return candidates;
}

} // namespace korvan::discovery
