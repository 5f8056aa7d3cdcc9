// The device registry of Linux, read from sysfs. Linux keeps no list of
// device names and no registry, so both are rebuilt from the kernel's device
// tree on every call: the USB devices and USB ttys present are named as
// Windows would name them (see device_names.h), and the "PortName" of a COM
// port's key is the device node of its tty. Nothing is cached; a scan is
// cheap and runs once or twice per start, and stays true to hot-plugging.
#pragma once

#include "discovery/device_registry.h"

#include <filesystem>

namespace korvan::discovery {

class SysfsDeviceRegistry final : public DeviceRegistry {
public:
    explicit SysfsDeviceRegistry(std::filesystem::path sysRoot = "/sys", std::filesystem::path devRoot = "/dev");

    std::string deviceNameList() const override;
    std::optional<std::string> readPortName(const std::string& keyPath) const override;

    // Only a character device reached through a path inside devRoot; the
    // path may be a link to a node elsewhere.
    bool isPortName(const std::string& value) const override;

    // For a COM port's name: the serial number its USB device reports and
    // the device's place on the bus as the kernel names it ("1-2.3"), the
    // name a physical socket keeps whatever is plugged into it.
    DeviceIdentity identityOf(std::string_view deviceName) const override;

private:
    std::filesystem::path sysRoot_;
    std::filesystem::path devRoot_;
};

} // namespace korvan::discovery
