#pragma once

#include <string>
#include <string_view>

namespace korvan::discovery {

inline constexpr std::string_view DeviceKeyRoot = "SYSTEM\\CurrentControlSet\\Enum\\";
inline constexpr std::string_view DeviceParametersKey = "Device Parameters";

// The registry key path of the device a device name belongs to: the name up to
// its first "{", each "#" turned into a backslash, under DeviceKeyRoot.
std::string DeviceKeyPath(std::string_view deviceName);

} // namespace korvan::discovery
