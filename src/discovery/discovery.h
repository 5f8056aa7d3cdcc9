// Adapter discovery: which port, if any, has a KORVAN adapter behind it.
//
// Two walks over the system's device names. The bridge walk probes every
// bridge adapter's COM port in list order until one answers. Only if none did,
// the hub walk looks for the five devices that make up a hub adapter (the
// hub, its 55D3 serial port, the 55D2 device and that device's interfaces 00
// and 02); the first 55D3 port it meets becomes MainPort at once, and the hub
// port is probed only when all five were seen. A probe identifies the adapter
// through the link and closes the port again, whatever came of it.
#pragma once

#include "device_registry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::link {
class AdapterLink;
}

namespace korvan::discovery {

inline constexpr int AdapterNotFound = 255;

// The COM port of a device, or empty text when it has none to be had.
std::string PortNameOfDevice(std::string_view deviceName, const DeviceRegistry& registry);

// Identifies the adapter on one port; LinkOk, LinkPortError or LinkNoAnswer.
using Probe = std::function<int(const std::string& portName)>;

struct Discovery {
    // AdapterNotFound when no probe was made, else the last probe's result.
    int result = AdapterNotFound;
    std::string MainPort;
};

Discovery discoverAdapter(const DeviceRegistry& registry, const Probe& probe);

enum class Variant { Bridge, Hub };

struct Candidate {
    Variant variant;
    std::string port; // empty when the system names no port for it
};

// Every adapter the walks would probe, in the order they would probe them,
// without probing any: each bridge adapter, then a complete hub adapter.
std::vector<Candidate> findCandidates(const DeviceRegistry& registry);

// A probe through the link: identification, then the port closed again,
// whatever came of it.
int probeWithLink(link::AdapterLink& link, const std::string& portName);

// The walk with probes made through the link: FirmwareVersion starts at 0 and
// holds the adapter's version after LinkOk, with its line state in ReplyBuf.
Discovery discoverAdapter(const DeviceRegistry& registry, link::AdapterLink& link);

// The same outcome for one named port, for a device no list names.
Discovery discoverAdapterOn(const std::string& portName, link::AdapterLink& link);

} // namespace korvan::discovery
