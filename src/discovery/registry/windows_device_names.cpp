/*
 * Turns the NUL-separated device list into records by pure text work; the only outside reading
 * goes through the callback given to recordsOfList. That function splits the list, has
 * recordOfName parse each name, and for a serial port builds the registry key path from the same
 * name to ask for its port. A name that does not parse is dropped alone, and the others keep their
 * order. The split names are views into the caller's list, which must outlive them.
 */
#include "discovery/registry/windows_device_names.h"

#include <array>
#include <exception>

namespace korvan::discovery::windows {

std::vector<std::string_view> splitDeviceNames(std::string_view list)
{
    // "A\0B\0\0" gives A and B: after B the rest is a lone NUL, whose empty name ends the loop.
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const std::size_t end = list.find('\0');
        const std::string_view name = list.substr(0, end);
        if (name.empty())
            break;
        names.push_back(name);
        // Without this stop, npos + 1 would wrap to 0, remove nothing and read the last name
        // forever.
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    return names;
}

std::string deviceKeyPath(std::string_view deviceName)
{
    std::string path(DeviceKeyRoot);
    // "USB#X#1#{...}" becomes the root plus "USB\X\1\". The "#" before the brace leaves the
    // closing backslash that portNameKeyPath relies on when it appends its subkey.
    for (char c : deviceName) {
        if (c == '{')
            break;
        path += (c == '#') ? '\\' : c;
    }
    return path;
}

std::string portNameKeyPath(std::string_view deviceName)
{
    return deviceKeyPath(deviceName) + std::string(DeviceParametersKey);
}

bool isComPortName(std::string_view value) { return value.size() > 3 && value.find("COM") != std::string_view::npos; }

namespace {

std::vector<std::string_view> segments(std::string_view text, char separator)
{
    // Empty parts are kept, so n separators give n + 1 parts and callers can check a name's shape
    // by the count alone.
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Exactly `digits` hex digits in capitals, as Windows writes ids.
std::optional<unsigned> hexNumber(std::string_view text, std::size_t digits)
{
    // The fixed length also bounds the value: four digits fit 16 bits and two fit 8, so the
    // narrowing casts in readIds lose nothing.
    if (text.size() != digits)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

std::optional<unsigned> taggedNumber(std::string_view text, std::string_view tag, std::size_t digits)
{
    if (!text.starts_with(tag))
        return std::nullopt;
    return hexNumber(text.substr(tag.size()), digits);
}

std::optional<DeviceKind> kindOfClass(std::string_view guid)
{
    if (guid == ComPortClass)
        return DeviceKind::SerialPort;
    if (guid == UsbDeviceClass)
        return DeviceKind::Device;
    if (guid == UsbHubClass)
        return DeviceKind::Hub;
    return std::nullopt;
}

// "VID_xxxx&PID_xxxx[&MI_xx]" or "VID_xxxx+PID_xxxx[+SERIAL]" into the record.
bool readIds(std::string_view ids, DeviceRecord& record)
{
    // "VID_xxxx" fills indexes 0 to 7, so index 8 holds the joiner that tells the two forms apart.
    const bool ownBus = ids.size() > 8 && ids[8] == '+';
    const auto parts = ownBus ? segments(ids, '+') : segments(ids, '&');
    // A serial number may itself hold "+", so only the "&" form has an upper limit on its parts.
    if (parts.size() < 2 || (!ownBus && parts.size() > 3))
        return false;
    const auto vendor = taggedNumber(parts[0], "VID_", 4);
    const auto product = taggedNumber(parts[1], "PID_", 4);
    if (!vendor || !product)
        return false;
    record.vendorId = static_cast<std::uint16_t>(*vendor);
    record.productId = static_cast<std::uint16_t>(*product);
    // In "VID_0403+PID_6001+A+B" the serial starts at 8 + 8 + 2 = 18, giving "A+B".
    if (ownBus) {
        // The serial number is the rest, "+" included; without it, none is known.
        if (parts.size() > 2)
            record.serial = std::string(ids.substr(parts[0].size() + parts[1].size() + 2));
        return true;
    }
    // On failure here the vendor and product are already written, so a caller must discard the
    // record when the result is false.
    if (parts.size() == 3) {
        const auto interface = taggedNumber(parts[2], "MI_", 2);
        if (!interface)
            return false;
        record.interface = static_cast<std::uint8_t>(*interface);
    }
    return true;
}

} // namespace

std::optional<DeviceRecord> recordOfName(std::string_view deviceName)
{
    const auto parts = segments(deviceName, '#');
    if (parts.size() != 4)
        return std::nullopt;
    const auto kind = kindOfClass(parts[3]);
    if (!kind)
        return std::nullopt;
    DeviceRecord record { .kind = *kind };
    if (!readIds(parts[1], record))
        return std::nullopt;
    // With "+" ids the instance part is not read at all, even when the ids carry no serial number.
    const bool serialInIds = parts[1].find('+') != std::string_view::npos;
    if (!serialInIds) {
        const std::string_view instance = parts[2];
        (instance.find('&') != std::string_view::npos ? record.location : record.serial) = std::string(instance);
    }
    return record;
}

std::vector<DeviceRecord> recordsOfList(std::string_view list, const PortNameReader& readPortName)
{
    std::vector<DeviceRecord> records;
    // One callback that throws a standard exception costs its own record the port and nothing
    // more; the loop goes on to the next name.
    for (std::string_view name : splitDeviceNames(list)) {
        auto record = recordOfName(name);
        if (!record)
            continue;
        if (record->kind == DeviceKind::SerialPort) {
            try {
                const auto value = readPortName(portNameKeyPath(name));
                if (value && isComPortName(*value))
                    record->port = *value;
            } catch (const std::exception&) {
                // An unreadable value is a device without a port, not a failed discovery.
            }
        }
        records.push_back(std::move(*record));
    }
    return records;
}

} // namespace korvan::discovery::windows
