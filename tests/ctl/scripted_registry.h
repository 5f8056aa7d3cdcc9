// A device registry that lists given bridge and hub adapters, so that the
// commands' discovery runs without reading the machine's own devices.
#pragma once

#include "discovery/device_key_path.h"
#include "discovery/device_names.h"
#include "discovery/device_registry.h"

#include <map>
#include <string>
#include <vector>

namespace korvan::ctl::testing {

class ScriptedRegistry final : public discovery::DeviceRegistry {
public:
    // A bridge adapter on each port given, in order, then a hub adapter on
    // hubPort when it is set.
    ScriptedRegistry(const std::vector<std::string>& bridgePorts, const std::optional<std::string>& hubPort)
    {
        const std::string comPort(discovery::ComPortClass);
        for (std::size_t i = 0; i < bridgePorts.size(); ++i)
            add("USBSERIAL#VID_0403+PID_6001+A" + std::to_string(i) + "#0000#" + comPort, bridgePorts[i]);
        if (hubPort) {
            add("USB#VID_1A86&PID_8091#5&1#" + std::string(discovery::UsbHubClass), std::nullopt);
            add("USB#VID_1A86&PID_55D3#5&2#" + comPort, *hubPort);
            add("USB#VID_1A86&PID_55D2&MI_00#6&3#" + comPort, std::nullopt);
            add("USB#VID_1A86&PID_55D2&MI_02#6&4#" + comPort, std::nullopt);
            add("USB#VID_1A86&PID_55D2#5&5#" + std::string(discovery::UsbDeviceClass), std::nullopt);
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
