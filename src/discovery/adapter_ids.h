// The USB identifiers of the two adapter variants.
//
// A bridge adapter is one USB serial chip. A hub adapter is a USB hub of the
// hub vendor with two devices behind it: the serial device through which the
// adapter is reached, and a composite device whose interfaces 0 and 2 are
// serial ports.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvan::discovery {

inline constexpr std::uint16_t BridgeVendorId = 0x0403;
inline constexpr std::uint16_t BridgeProductId = 0x6001;
inline constexpr std::uint16_t HubVendorId = 0x1A86;
inline constexpr std::uint16_t HubPortProductId = 0x55D3;
inline constexpr std::uint16_t HubDeviceProductId = 0x55D2;

// The identifiers as the messages to users spell them.
inline constexpr std::string_view BridgeAdapterIds = "VID_0403+PID_6001";
inline constexpr std::string_view HubAdapterVendor = "VID_1A86";

} // namespace korvan::discovery
