// Adapter discovery: which port, if any, has a KORVAN adapter behind it.
//
// Two walks over the system's device records (device_registry.h), in the
// system's order. The bridge walk probes every bridge adapter's serial port
// in that order until one answers. Only if none did, the hub walk looks for
// the five records that make up a hub adapter (the hub, its 55D3 serial port,
// the 55D2 device and that device's interfaces 0 and 2 as serial ports); the
// first 55D3 port it meets is the hub port, probed only when all five were
// seen. A probe identifies the adapter through the link and closes the port
// again, whatever came of it. The walk names the port whose probe decided its
// result, never one it did not probe.
#pragma once

#include "discovery/device_registry.h"
#include "link/result_code.h"

#include <functional>
#include <string>
#include <vector>

namespace korvan::discovery {

// Identifies the adapter on one port; LinkOk, LinkPortError or LinkNoAnswer.
using Probe = std::function<link::ResultCode(const std::string& portName)>;

struct Discovery {
    // AdapterNotFound when no probe was made, else the last probe's result.
    link::ResultCode result = link::ResultCode::AdapterNotFound;
    // The port of that last probe; empty when no probe was made.
    std::string MainPort;
};

[[nodiscard]] Discovery discoverAdapter(const DeviceRegistry& registry, const Probe& probe);

enum class Variant { Bridge, Hub };

struct Candidate {
    Variant variant;
    std::string port;        // empty when the system names no port for it
    std::string serial {};   // the USB serial number, empty when unknown
    std::string location {}; // the USB place ("1-2.3" on Linux), empty when unknown
};

// Every adapter the walks would probe, in the order they would probe them,
// without probing any: each bridge adapter, then a complete hub adapter, each
// with the identity the system gives it.
std::vector<Candidate> findCandidates(const DeviceRegistry& registry);

// Whether a record is a bridge adapter's serial port.
bool isBridgePort(const DeviceRecord& record);

} // namespace korvan::discovery
