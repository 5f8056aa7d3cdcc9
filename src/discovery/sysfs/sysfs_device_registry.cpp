/*
 * Reads the USB tree afresh for each call and flattens it into records: a device, its hub record
 * if it is one, then its serial ports. Sorting happens here because the tree comes in folder
 * order, which is not fixed. A tty is matched to its device by index, and its node must pass
 * isPortName before it is named as the port.
 */
#include "discovery/sysfs/sysfs_device_registry.h"

#include "discovery/sysfs/usb_tree.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

namespace korvan::discovery {
namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t HubClass = 0x09;
constexpr std::uint8_t PerInterfaceClass = 0x00;

// A device of class 00 with one interface is not composite, nor is one of class FF with several.
// windows_style_names.cpp applies the same rule.
bool isComposite(const sysfs::UsbDevice& device)
{
    const bool associated
        = device.deviceClass == 0xEF && device.deviceSubClass == 0x02 && device.deviceProtocol == 0x01;
    return device.interfaceCount > 1 && (device.deviceClass == PerInterfaceClass || associated);
}

DeviceRecord recordOf(const sysfs::UsbDevice& device, DeviceKind kind)
{
    return { .kind = kind,
             .vendorId = device.vendorId,
             .productId = device.productId,
             .serial = device.serial.value_or(""),
             .location = device.sysName };
}

} // namespace

SysfsDeviceRegistry::SysfsDeviceRegistry(fs::path sysRoot, fs::path devRoot)
    : sysRoot_(std::move(sysRoot))
    , devRoot_(std::move(devRoot))
{
}

std::vector<DeviceRecord> SysfsDeviceRegistry::devices() const
{
    const sysfs::UsbTree tree = sysfs::readUsbTree(sysRoot_);

    // Indexes are sorted rather than the devices, since each tty's deviceIndex counts positions in
    // the unsorted tree. The order is by text, so "1-10" comes before "1-2".
    std::vector<std::size_t> byPlace(tree.devices.size());
    std::iota(byPlace.begin(), byPlace.end(), std::size_t { 0 });
    std::sort(byPlace.begin(), byPlace.end(),
              [&](std::size_t a, std::size_t b) { return tree.devices[a].sysName < tree.devices[b].sysName; });

    std::vector<const sysfs::UsbTty*> ttys;
    for (const auto& tty : tree.ttys)
        ttys.push_back(&tty);
    std::sort(ttys.begin(), ttys.end(), [](const sysfs::UsbTty* a, const sysfs::UsbTty* b) {
        return std::tie(a->interfaceNumber, a->ttyName) < std::tie(b->interfaceNumber, b->ttyName);
    });

    std::vector<DeviceRecord> records;
    for (const std::size_t index : byPlace) {
        const sysfs::UsbDevice& device = tree.devices[index];
        records.push_back(recordOf(device, DeviceKind::Device));
        if (device.deviceClass == HubClass)
            records.push_back(recordOf(device, DeviceKind::Hub));
        for (const sysfs::UsbTty* tty : ttys) {
            if (tty->deviceIndex != index)
                continue;
            DeviceRecord port = recordOf(device, DeviceKind::SerialPort);
            if (isComposite(device))
                port.interface = tty->interfaceNumber;
            // A tty without a usable node still gives a record, with its port left empty.
            if (const std::string node = (devRoot_ / tty->ttyName).string(); isPortName(node))
                port.port = node;
            records.push_back(std::move(port));
        }
    }
    return records;
}

bool SysfsDeviceRegistry::isPortName(const std::string& value) const
{
    // Normalising first exposes a path that climbs out: "/dev/../etc/x" becomes "/etc/x", which
    // relative to "/dev" starts with ".." and is refused. The root itself gives "." and is refused
    // too.
    const fs::path path = fs::path(value).lexically_normal();
    const fs::path inside = path.lexically_relative(devRoot_.lexically_normal());
    if (inside.empty() || *inside.begin() == ".." || inside == ".")
        return false;
    // The status follows links, and with the error code a missing node yields false instead of an
    // exception.
    std::error_code ec;
    return fs::is_character_file(fs::status(path, ec));
}

} // namespace korvan::discovery
