/*
 * Splits a device-name list and tests port names; the views returned point into the list, which
 * must outlive them.
 */
#include "discovery/device_names.h"

namespace korvan::discovery {

std::vector<std::string_view> splitDeviceNames(std::string_view list)
{
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const std::size_t end = list.find('\0');
        const std::string_view name = list.substr(0, end);
        if (name.empty())
            break;
        names.push_back(name);
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    return names;
}

// "COM5" passes, "COM" is too short, and "COM" may stand anywhere in the value.
bool IsComPortName(std::string_view value) { return value.size() > 3 && contains(value, "COM"); }

} // namespace korvan::discovery
