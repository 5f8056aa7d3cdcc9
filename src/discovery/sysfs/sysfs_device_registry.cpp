#include "discovery/sysfs/sysfs_device_registry.h"

#include "discovery/device_key_path.h"
#include "discovery/sysfs/windows_style_names.h"

#include <utility>

namespace korvan::discovery {
namespace fs = std::filesystem;

SysfsDeviceRegistry::SysfsDeviceRegistry(fs::path sysRoot, fs::path devRoot)
    : sysRoot_(std::move(sysRoot))
    , devRoot_(std::move(devRoot))
{
}

std::string SysfsDeviceRegistry::deviceNameList() const
{
    const auto names = sysfs::nameDevices(sysfs::readUsbTree(sysRoot_));
    std::string list;
    for (const auto& name : names.devices)
        list += name + '\0';
    for (const auto& port : names.ports)
        list += port.deviceName + '\0';
    list += '\0';
    return list;
}

std::optional<std::string> SysfsDeviceRegistry::readPortName(const std::string& keyPath) const
{
    const auto names = sysfs::nameDevices(sysfs::readUsbTree(sysRoot_));
    for (const auto& port : names.ports)
        if (DeviceKeyPath(port.deviceName) + std::string(DeviceParametersKey) == keyPath)
            return (devRoot_ / port.ttyName).string();
    return std::nullopt;
}

DeviceIdentity SysfsDeviceRegistry::identityOf(std::string_view deviceName) const
{
    const auto tree = sysfs::readUsbTree(sysRoot_);
    for (const auto& port : sysfs::nameDevices(tree).ports) {
        if (port.deviceName == deviceName) {
            const sysfs::UsbDevice& device = tree.devices[port.deviceIndex];
            return { device.serial.value_or(""), device.sysName };
        }
    }
    return {};
}

bool SysfsDeviceRegistry::isPortName(const std::string& value) const
{
    const fs::path path = fs::path(value).lexically_normal();
    const fs::path inside = path.lexically_relative(devRoot_.lexically_normal());
    if (inside.empty() || *inside.begin() == ".." || inside == ".")
        return false;
    std::error_code ec;
    return fs::is_character_file(fs::status(path, ec));
}

} // namespace korvan::discovery
