/*
 * Rewrites a device name as a registry path; a "#" just before the brace leaves a trailing
 * backslash.
 */
#include "discovery/device_key_path.h"

namespace korvan::discovery {

std::string DeviceKeyPath(std::string_view deviceName)
{
    std::string path(DeviceKeyRoot);
    for (char c : deviceName) {
        if (c == '{')
            break;
        path += (c == '#') ? '\\' : c;
    }
    return path;
}

} // namespace korvan::discovery
