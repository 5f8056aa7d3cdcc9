// Which adapters the service serves, and the id each is known by in URLs.
//
// Nothing here is remembered between requests: every look-up reads the
// system's devices afresh (no port is opened for it), so an adapter plugged
// in, unplugged or moved to another port is seen at the next request. An id
// is made from what stays with the adapter, not from where it was found:
// its USB serial number, else its USB place, else its port; with --adapter,
// from the selector given, so a bench script knows the id in advance.
#pragma once

#include "discovery/adapter_selector.h"
#include "discovery/device_registry.h"
#include "discovery/discovery.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::serve {

struct ServedAdapter {
    std::string id;
    std::optional<discovery::Variant> variant; // none for a port no device list names
    std::string port;                          // empty when the selector matches no adapter now
    std::string serial;
    std::string location;
    std::string selector; // the --adapter text, when adapters were named
    std::string problem;  // why there is no port
};

using RegistryFactory = std::function<std::unique_ptr<discovery::DeviceRegistry>()>;

class AdapterRoster {
public:
    // No selectors: every adapter discovery finds.
    AdapterRoster(std::vector<discovery::AdapterSelector> selectors, RegistryFactory registry);

    [[nodiscard]] std::vector<ServedAdapter> list() const;
    [[nodiscard]] std::optional<ServedAdapter> find(std::string_view id) const;

private:
    std::vector<discovery::AdapterSelector> selectors_;
    RegistryFactory registry_;
};

// Ids hold letters, digits, '.', '_', '-' and '~' only, so they need no escaping in a path.
std::string adapterIdOf(const discovery::Candidate& candidate);
std::string adapterIdOf(const discovery::AdapterSelector& selector);

} // namespace korvan::serve
