// Which adapter the desk talks to, found once per run and handed on as a value.
//
// Identifying means: find the adapter's port (the device walks, or the one
// port the user named), open it with identification, which asks for the
// firmware word and then the line state, and close it again. The last probe
// made decides the result; its firmware, line state and, for a port that
// would not open, the system's reason travel with the result, so nobody reads
// them back out of the link afterwards. A caller that switches right away may
// keep the port of a successful probe open and save itself a second open.
#pragma once

#include "link/adapter_link.h"
#include "discovery/device_registry.h"
#include "link/result_code.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvan::core {

struct Identification {
    link::ResultCode result = link::ResultCode::AdapterNotFound;
    // MainPort: the port probed last, or the hub port the walk met.
    std::string port;
    // After LinkOk: the adapter's firmware word, and its line state when the
    // status read that ends identification got a valid reply.
    std::uint16_t firmware = 0;
    std::optional<std::uint8_t> lineState;
    // After LinkPortError: why the port could not be used, in the system's words.
    link::PortFailure failure;
    // After AdapterNotFound for a selector that named no single adapter: why.
    std::string notChosen {};
};

enum class AfterProbe {
    Close,
    KeepOpen, // after LinkOk only; every failed probe closes its port
};

// The device walks over the system's devices, each candidate probed through the link.
Identification identifyBySearch(const discovery::DeviceRegistry& registry, link::AdapterLink& link,
                                AfterProbe after = AfterProbe::Close);

// One probe of a port the user named, for a device no list names.
Identification identifyOnPort(const std::string& port, link::AdapterLink& link, AfterProbe after = AfterProbe::Close);

} // namespace korvan::core
