#include "discovery/sysfs/windows_style_names.h"

#include "discovery/device_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

namespace korvan::discovery::sysfs {

namespace {

constexpr std::uint16_t BridgeVendorId = 0x0403;
constexpr std::uint16_t BridgeProductId = 0x6001;
constexpr std::uint8_t HubClass = 0x09;
constexpr std::uint8_t PerInterfaceClass = 0x00;

// "#" and "\\" would split the device's key, "{" would cut it short; "+", "&"
// and "_" join the ids and suffixes that discovery tests names for, so a
// serial holding them could pass one device off as another. The rest mirrors
// the characters Windows refuses in a serial.
bool isSafeSerial(const std::optional<std::string>& serial)
{
    constexpr std::string_view refused = "#{}\\,+&_";
    return serial && !serial->empty() && std::all_of(serial->begin(), serial->end(), [&](char c) {
               return c > 0x20 && c < 0x7F && refused.find(c) == std::string_view::npos;
           });
}

// "1-1.2" -> "1&1.2": bus-and-port names are unique per device and safe in a name.
std::string placeInstance(const std::string& sysName)
{
    std::string instance = sysName;
    for (char& c : instance)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.')
            c = '&';
    return instance;
}

std::vector<std::string> instancesOf(const std::vector<UsbDevice>& devices)
{
    std::map<std::tuple<std::uint16_t, std::uint16_t, std::string>, int> serialUses;
    for (const auto& device : devices)
        if (isSafeSerial(device.serial))
            ++serialUses[{ device.vendorId, device.productId, *device.serial }];

    std::vector<std::string> instances;
    for (const auto& device : devices) {
        const bool uniqueSerial
            = isSafeSerial(device.serial) && serialUses[{ device.vendorId, device.productId, *device.serial }] == 1;
        instances.push_back(uniqueSerial ? *device.serial : placeInstance(device.sysName));
    }
    return instances;
}

// Windows splits a device into its interfaces when it has several and
// leaves the class to them, or declares interface association (EF/02/01).
bool isComposite(const UsbDevice& device)
{
    const bool associated
        = device.deviceClass == 0xEF && device.deviceSubClass == 0x02 && device.deviceProtocol == 0x01;
    return device.interfaceCount > 1 && (device.deviceClass == PerInterfaceClass || associated);
}

std::string ids(const UsbDevice& device, char joiner)
{
    char text[32];
    std::snprintf(text, sizeof text, "VID_%04X%cPID_%04X", device.vendorId, joiner, device.productId);
    return text;
}

std::string interfaceSuffix(std::uint8_t interfaceNumber)
{
    char text[8];
    std::snprintf(text, sizeof text, "&MI_%02X", interfaceNumber);
    return text;
}

std::string portName(const UsbDevice& device, const std::string& instance, std::uint8_t interfaceNumber)
{
    const std::string guid(ComPortClass);
    if (device.vendorId == BridgeVendorId && device.productId == BridgeProductId)
        return "USBSERIAL#" + ids(device, '+') + "+" + instance + "#0000#" + guid;
    if (isComposite(device))
        return "USB#" + ids(device, '&') + interfaceSuffix(interfaceNumber) + "#" + instance + "#" + guid;
    return "USB#" + ids(device, '&') + "#" + instance + "#" + guid;
}

// Ttys in the order their numbers are given: by device, interface, name.
std::vector<const UsbTty*> ttysInOrder(const UsbTree& tree)
{
    std::vector<const UsbTty*> ttys;
    for (const auto& tty : tree.ttys)
        ttys.push_back(&tty);
    std::sort(ttys.begin(), ttys.end(), [](const UsbTty* a, const UsbTty* b) {
        return std::tie(a->deviceIndex, a->interfaceNumber, a->ttyName)
            < std::tie(b->deviceIndex, b->interfaceNumber, b->ttyName);
    });
    return ttys;
}

std::vector<NamedPort> namePorts(const UsbTree& tree, const std::vector<std::string>& instances)
{
    const auto nameOf = [&](const UsbTty& tty, const std::string& instance) {
        return portName(tree.devices[tty.deviceIndex], instance, tty.interfaceNumber);
    };
    std::map<std::string, int> sharing;
    for (const auto& tty : tree.ttys)
        ++sharing[nameOf(tty, instances[tty.deviceIndex])];

    // A number added to one instance can spell another device's instance
    // (serial "1" and number 1 give "1&1", the place of a device at 1-1), so
    // a number whose name any other tty has or may get is passed over.
    std::set<std::string> numberedNames;
    std::vector<NamedPort> ports;
    std::map<std::string, int> numbered;
    for (const UsbTty* tty : ttysInOrder(tree)) {
        const std::string& instance = instances[tty->deviceIndex];
        std::string name = nameOf(*tty, instance);
        if (sharing[name] > 1) {
            const std::string shared = name;
            do
                name = nameOf(*tty, instance + "&" + std::to_string(numbered[shared]++));
            while (sharing.contains(name) || !numberedNames.insert(name).second);
        }
        ports.push_back({ std::move(name), tty->ttyName, tty->deviceIndex });
    }
    return ports;
}

} // namespace

DeviceNames nameDevices(const UsbTree& tree)
{
    const auto instances = instancesOf(tree.devices);
    DeviceNames names;

    for (std::size_t i = 0; i < tree.devices.size(); ++i) {
        const auto& device = tree.devices[i];
        const std::string key = "USB#" + ids(device, '&') + "#" + instances[i] + "#";
        names.devices.push_back(key + std::string(UsbDeviceClass));
        if (device.deviceClass == HubClass)
            names.devices.push_back(key + std::string(UsbHubClass));
    }
    names.ports = namePorts(tree, instances);

    std::sort(names.devices.begin(), names.devices.end());
    std::sort(names.ports.begin(), names.ports.end(), [](const NamedPort& a, const NamedPort& b) {
        return std::tie(a.deviceName, a.ttyName) < std::tie(b.deviceName, b.ttyName);
    });
    return names;
}

} // namespace korvan::discovery::sysfs
