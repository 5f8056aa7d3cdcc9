// A device registry that lists given bridge and hub adapters, so that the
// commands' discovery runs without reading the machine's own devices.
#pragma once

#include "discovery/device_registry.h"
#include "support/adapter_records.h"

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
            devices_.push_back(discovery::testing::bridgeAdapterPort("A" + std::to_string(i), bridgePorts[i]));
        if (hubPort) {
            for (const discovery::DeviceRecord& record : discovery::testing::hubAdapter(*hubPort).all())
                devices_.push_back(record);
        }
    }

    std::vector<discovery::DeviceRecord> devices() const override { return devices_; }

private:
    std::vector<discovery::DeviceRecord> devices_;
};

} // namespace korvan::ctl::testing
