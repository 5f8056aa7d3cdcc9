// A device registry that lists given bridge and hub adapters, so that the
// commands' discovery runs without reading the machine's own devices.
#pragma once

#include "discovery/device_key_path.h"
#include "discovery/device_names.h"
#include "discovery/device_registry.h"
#include "support/adapter_device_names.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvan::ctl::testing {

class ScriptedRegistry final : public discovery::DeviceRegistry {
public:
    // A bridge adapter on each port given, in order, then a hub adapter on
    // hubPort when it is set.
    ScriptedRegistry(const std::vector<std::string>& bridgePorts, const std::optional<std::string>& hubPort)
    {
        for (std::size_t i = 0; i < bridgePorts.size(); ++i)
            add(discovery::testing::bridgeAdapterName("A" + std::to_string(i)), bridgePorts[i]);
        if (hubPort) {
            const auto& hub = discovery::testing::hubAdapter();
            for (const std::string& device : hub.all())
                add(device, device == hub.port ? hubPort : std::nullopt);
        }
        list_ += '\0';
    }

    std::string deviceNameList() const override { return list_; }
    std::optional<std::string> readPortName(const std::string& keyPath) const override
    {
        const auto it = ports_.find(keyPath);
        return it == ports_.end() ? std::nullopt : std::optional(it->second);
    }
    bool isPortName(const std::string& value) const override { return !value.empty(); }

private:
    void add(const std::string& device, const std::optional<std::string>& port)
    {
        list_ += device + '\0';
        if (port)
            ports_[discovery::DeviceKeyPath(device) + std::string(discovery::DeviceParametersKey)] = *port;
    }

    std::string list_;
    std::map<std::string, std::string> ports_;
};

} // namespace korvan::ctl::testing
