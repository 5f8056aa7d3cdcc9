#include "discovery/sysfs/usb_tree.h"

#include <charconv>
#include <fstream>
#include <map>
#include <set>

namespace korvan::discovery::sysfs {
namespace fs = std::filesystem;

namespace {

// sysfs pads some numbers ("bNumInterfaces" reads " 1"), so both ends are trimmed.
std::optional<std::string> readAttribute(const fs::path& folder, const char* name)
{
    std::ifstream file(folder / name);
    std::string line;
    if (!file || !std::getline(file, line))
        return std::nullopt;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

std::optional<unsigned> readNumber(const fs::path& folder, const char* name, int base, unsigned max)
{
    const auto text = readAttribute(folder, name);
    if (!text)
        return std::nullopt;
    unsigned value = 0;
    const auto end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, value, base);
    if (ec != std::errc() || ptr != end || value > max)
        return std::nullopt;
    return value;
}

std::optional<UsbDevice> readUsbDevice(const fs::path& folder)
{
    const auto vendor = readNumber(folder, "idVendor", 16, 0xFFFF);
    const auto product = readNumber(folder, "idProduct", 16, 0xFFFF);
    const auto cls = readNumber(folder, "bDeviceClass", 16, 0xFF);
    const auto subClass = readNumber(folder, "bDeviceSubClass", 16, 0xFF);
    const auto protocol = readNumber(folder, "bDeviceProtocol", 16, 0xFF);
    const auto interfaces = readNumber(folder, "bNumInterfaces", 10, 0xFF);
    if (!vendor || !product || !cls || !subClass || !protocol || !interfaces)
        return std::nullopt;

    UsbDevice device;
    device.sysName = folder.filename().string();
    device.vendorId = static_cast<std::uint16_t>(*vendor);
    device.productId = static_cast<std::uint16_t>(*product);
    device.deviceClass = static_cast<std::uint8_t>(*cls);
    device.deviceSubClass = static_cast<std::uint8_t>(*subClass);
    device.deviceProtocol = static_cast<std::uint8_t>(*protocol);
    device.interfaceCount = *interfaces;
    device.serial = readAttribute(folder, "serial");
    return device;
}

// Entries of a folder; a folder that cannot be read, or stops being readable
// midway, gives what was read so far.
std::vector<fs::path> folderEntries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    return entries;
}

std::optional<fs::path> resolve(const fs::path& link)
{
    std::error_code ec;
    auto target = fs::canonical(link, ec);
    if (ec)
        return std::nullopt;
    return target;
}

bool isInterface(const fs::path& folder)
{
    std::error_code ec;
    return fs::exists(folder / "bInterfaceNumber", ec);
}

// The interface a tty's device folder stands for: the folder itself for
// drivers that bind the tty to the interface, its parent for usb-serial ports.
std::optional<fs::path> interfaceOf(const fs::path& ttyDevice)
{
    if (isInterface(ttyDevice))
        return ttyDevice;
    if (isInterface(ttyDevice.parent_path()))
        return ttyDevice.parent_path();
    return std::nullopt;
}

} // namespace

UsbTree readUsbTree(const fs::path& sysRoot)
{
    UsbTree tree;
    std::map<fs::path, std::size_t> deviceIndexByPath;

    for (const auto& entry : folderEntries(sysRoot / "bus/usb/devices")) {
        const auto folder = resolve(entry);
        if (!folder)
            continue;
        auto device = readUsbDevice(*folder);
        if (!device)
            continue;
        device->path = *folder;
        deviceIndexByPath.emplace(*folder, tree.devices.size());
        tree.devices.push_back(std::move(*device));
    }

    // Most ttys are consoles and pseudo-terminals, virtual devices with no
    // device behind them, all listed in one folder: passing them over by name
    // spares resolving their paths piece by piece, which a service that reads
    // the tree on every request would pay each time.
    std::set<std::string> virtualTtys;
    for (const auto& entry : folderEntries(sysRoot / "devices/virtual/tty"))
        virtualTtys.insert(entry.filename().string());
    for (const auto& entry : folderEntries(sysRoot / "class/tty")) {
        std::error_code ec;
        if (virtualTtys.contains(entry.filename().string()) || !fs::exists(entry / "device", ec))
            continue;
        const auto ttyDevice = resolve(entry / "device");
        if (!ttyDevice)
            continue;
        const auto interface = interfaceOf(*ttyDevice);
        if (!interface)
            continue;
        const auto device = deviceIndexByPath.find(interface->parent_path());
        const auto number = readNumber(*interface, "bInterfaceNumber", 16, 0xFF);
        if (device == deviceIndexByPath.end() || !number)
            continue;
        tree.ttys.push_back({ entry.filename().string(), device->second, static_cast<std::uint8_t>(*number) });
    }
    return tree;
}

} // namespace korvan::discovery::sysfs
