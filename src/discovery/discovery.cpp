#include "discovery/discovery.h"

#include "discovery/adapter_ids.h"

#include <algorithm>
#include <array>
#include <optional>

namespace korvan::discovery {

bool isBridgePort(const DeviceRecord& record)
{
    return record.kind == DeviceKind::SerialPort && record.vendorId == BridgeVendorId
        && record.productId == BridgeProductId;
}

namespace {

// The hub adapter's five parts, in the order the hub walk tests them.
enum class HubPart { Hub, Port, Interface0, Interface2, Device };

// Which part of a hub adapter a record is, if any: each part is one kind of
// record of the hub vendor, the port and the device taken whole.
std::optional<HubPart> hubPartOf(const DeviceRecord& record)
{
    if (record.vendorId != HubVendorId)
        return std::nullopt;
    const bool whole = !record.interface;
    switch (record.kind) {
    case DeviceKind::Hub:
        return HubPart::Hub;
    case DeviceKind::SerialPort:
        if (record.productId == HubPortProductId && whole)
            return HubPart::Port;
        if (record.productId == HubDeviceProductId && record.interface == 0)
            return HubPart::Interface0;
        if (record.productId == HubDeviceProductId && record.interface == 2)
            return HubPart::Interface2;
        return std::nullopt;
    case DeviceKind::Device:
        if (record.productId == HubDeviceProductId && whole)
            return HubPart::Device;
        return std::nullopt;
    }
    return std::nullopt;
}

struct HubScan {
    bool complete = false;
    const DeviceRecord* port = nullptr; // the first 55D3 port met
};

// Each part counts once, the first record of it in the system's order; the
// scan stops right after the record that completes the hub.
HubScan scanForHub(const std::vector<DeviceRecord>& devices)
{
    HubScan scan;
    std::array<bool, 5> met {};
    for (const DeviceRecord& record : devices) {
        const auto part = hubPartOf(record);
        if (!part)
            continue;
        const auto index = static_cast<std::size_t>(*part);
        if (met[index])
            continue;
        met[index] = true;
        if (*part == HubPart::Port)
            scan.port = &record;
        scan.complete = std::all_of(met.begin(), met.end(), [](bool m) { return m; });
        if (scan.complete)
            break;
    }
    return scan;
}

Candidate candidateOf(Variant variant, const DeviceRecord& record)
{
    return { variant, record.port, record.serial, record.location };
}

} // namespace

Discovery discoverAdapter(const DeviceRegistry& registry, const Probe& probe)
{
    Discovery found;
    const std::vector<DeviceRecord> devices = registry.devices();

    for (const DeviceRecord& record : devices) {
        if (!isBridgePort(record))
            continue;
        found.MainPort = record.port;
        found.result = probe(found.MainPort);
        if (found.result == link::ResultCode::LinkOk)
            return found;
    }

    // An incomplete hub is never probed, so its port decides nothing and is
    // not named: a failure is reported against the port that failed.
    const HubScan hub = scanForHub(devices);
    if (hub.complete) {
        found.MainPort = hub.port->port;
        found.result = probe(found.MainPort);
    }
    return found;
}

std::vector<Candidate> findCandidates(const DeviceRegistry& registry)
{
    const std::vector<DeviceRecord> devices = registry.devices();
    std::vector<Candidate> candidates;
    for (const DeviceRecord& record : devices) {
        if (isBridgePort(record))
            candidates.push_back(candidateOf(Variant::Bridge, record));
    }
    const HubScan hub = scanForHub(devices);
    if (hub.complete)
        candidates.push_back(candidateOf(Variant::Hub, *hub.port));
    return candidates;
}

} // namespace korvan::discovery
