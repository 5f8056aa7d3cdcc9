// The device registry of Linux, read from sysfs on every call: each USB
// device the kernel lists is a record, a hub once more as a hub, and each
// USB tty a serial port record of its device whose port is the tty's node
// in the device folder. A tty names its interface when its device is
// composite (several interfaces and the class left to them, or interface
// association EF/02/01), where each interface is a function of its own.
// Records come by the device's place on the bus, each device followed by its
// ports in order of interface and tty name, so the order stays the same
// from one scan to the next and follows the sockets, not the devices' serial
// numbers. Nothing is cached; a scan is cheap and stays true to hot-plugging.
#pragma once

#include "discovery/device_registry.h"

#include <filesystem>
#include <string>

namespace korvan::discovery {

class SysfsDeviceRegistry final : public DeviceRegistry {
public:
    explicit SysfsDeviceRegistry(std::filesystem::path sysRoot = "/sys", std::filesystem::path devRoot = "/dev");

    std::vector<DeviceRecord> devices() const override;

    // Only a character device reached through a path inside devRoot; the
    // path may be a link to a node elsewhere.
    bool isPortName(const std::string& value) const;

private:
    std::filesystem::path sysRoot_;
    std::filesystem::path devRoot_;
};

} // namespace korvan::discovery
