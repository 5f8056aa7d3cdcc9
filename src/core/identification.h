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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvan::core {

struct Identification {
    link::ResultCode result = link::ResultCode::AdapterNotFound;
    // MainPort: the port whose probe decided the result, and whose failure
    // and advice are reported; empty when no probe was made.
    std::string port;
    // After LinkOk: the adapter's firmware word, and its line state when the
    // status read that ends identification got a valid reply.
    std::uint16_t firmware = 0;
    std::optional<std::uint8_t> lineState;
    // Why the port could not be used (LinkPortError), or why the device failed
    // once it was open (LinkNoAnswer), in the system's words.
    link::PortFailure failure;
    // After AdapterNotFound for a selector that named no single adapter: why,
    // and how many candidates it matched.
    std::string notChosen {};
    std::size_t matches = 0;
};

enum class AfterProbe {
    Close,
    KeepOpen, // after LinkOk only; every failed probe closes its port
};

// The device walks over the system's devices. Every candidate is probed at
// once, each on its own port (the first through this link); the result is
// the one the walks' order decides. A port kept open is this link's.
// Makes the links on which the candidates after the first are probed; empty,
// links of the system's own serial ports.
using LinkMaker = std::function<std::unique_ptr<link::AdapterLink>()>;

[[nodiscard]] Identification identifyBySearch(const discovery::DeviceRegistry& registry, link::AdapterLink& link,
                                              AfterProbe after = AfterProbe::Close, const LinkMaker& makeLink = {});

// Each port probed at once, each on its own link (the first through this
// one), every port closed again; the results in the ports' order.
std::vector<Identification> identifyEach(const std::vector<std::string>& ports, link::AdapterLink& link);

// One probe of a port the user named, for a device no list names.
[[nodiscard]] Identification identifyOnPort(const std::string& port, link::AdapterLink& link,
                                            AfterProbe after = AfterProbe::Close);

} // namespace korvan::core
