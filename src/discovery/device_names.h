// Device names and the identifiers discovery looks for in them.
//
// A device-name list is the system's answer to "which devices are there":
// names closed by NUL, the list closed by an empty name. Every test on a name
// is a case-sensitive substring test, byte for byte, because the system spells
// its identifiers one way only and anything spelt otherwise is another device.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::discovery {

inline constexpr std::string_view ComPortClass = "{86e0d1e0-8089-11d0-9ce4-08003e301f73}";
inline constexpr std::string_view UsbDeviceClass = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
inline constexpr std::string_view UsbHubClass = "{f18a0e88-c30c-11d0-8815-00a0c906bed8}";

inline constexpr std::string_view BridgeAdapterIds = "VID_0403+PID_6001";
inline constexpr std::string_view HubAdapterVendor = "VID_1A86";

inline bool contains(std::string_view name, std::string_view literal)
{
    return name.find(literal) != std::string_view::npos;
}

// The names of a list in order, up to the empty name that ends it. Never reads
// past the list, also when the last name lacks its NUL.
std::vector<std::string_view> splitDeviceNames(std::string_view list);

// The Windows rule for a "PortName" value: longer than 3 characters and
// holding "COM" in capitals.
bool IsComPortName(std::string_view value);

} // namespace korvan::discovery
