// Reads the identity out of a device name. A name is "BUS#IDS#INSTANCE#{class}".
// The bridge chip's own bus joins the ids and the serial number with "+"
// ("VID_0403+PID_6001+A600XYZ") and numbers the port in the instance part;
// every other bus puts the serial number, or the made-up place id, there.
#include "discovery/device_registry.h"

#include <vector>

namespace korvan::discovery {
namespace {

std::vector<std::string_view> segments(std::string_view name)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find('#', start);
        parts.push_back(name.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

DeviceIdentity identityInDeviceName(std::string_view deviceName)
{
    const auto parts = segments(deviceName);
    if (parts.size() < 3)
        return {};
    const std::string_view ids = parts[1];
    if (const std::size_t first = ids.find('+'); first != std::string_view::npos) {
        const std::size_t second = ids.find('+', first + 1);
        if (second == std::string_view::npos)
            return {};
        return { std::string(ids.substr(second + 1)), {} };
    }
    const std::string_view instance = parts[2];
    if (instance.find('&') != std::string_view::npos)
        return { {}, std::string(instance) };
    return { std::string(instance), {} };
}

} // namespace korvan::discovery
