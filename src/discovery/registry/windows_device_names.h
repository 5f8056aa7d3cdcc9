// The device names Windows lists, read into device records.
//
// QueryDosDevice answers "which devices are there" with names closed by NUL,
// the list closed by an empty name. A device interface's name is
// "BUS#IDS#INSTANCE#{class}": the class GUID says whether it is a USB device,
// a USB hub or a COM port; the ids are "VID_xxxx&PID_xxxx", with "&MI_xx" for
// one interface of a composite device, or, on the bridge chip's own bus,
// "VID_xxxx+PID_xxxx+SERIAL". Windows spells each of these one way only (hex
// digits and the GUID in the case written here), and a name spelt otherwise
// is another device, so it gives no record. The instance part is the serial
// number of a device unique among its kind, or else an id the system makes
// up from its place, recognised by the "&" a serial number never holds
// there. A COM port's name is the text value "PortName" under the device's
// key in the machine's registry, taken only when it holds "COM" and is
// longer than three characters. Portable code, so any system can test it.
#pragma once

#include "discovery/device_registry.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::discovery::windows {

inline constexpr std::string_view ComPortClass = "{86e0d1e0-8089-11d0-9ce4-08003e301f73}";
inline constexpr std::string_view UsbDeviceClass = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
inline constexpr std::string_view UsbHubClass = "{f18a0e88-c30c-11d0-8815-00a0c906bed8}";

inline constexpr std::string_view DeviceKeyRoot = "SYSTEM\\CurrentControlSet\\Enum\\";
inline constexpr std::string_view DeviceParametersKey = "Device Parameters";

// The names of a list in order, up to the empty name that ends it. Never reads
// past the list, also when the last name lacks its NUL.
std::vector<std::string_view> splitDeviceNames(std::string_view list);

// The registry key path of the device a device name belongs to: the name up to
// its first "{", each "#" turned into a backslash, under DeviceKeyRoot.
std::string deviceKeyPath(std::string_view deviceName);

// The key that holds a device's "PortName".
std::string portNameKeyPath(std::string_view deviceName);

// The rule for a "PortName" value: longer than 3 characters and holding
// "COM" in capitals.
bool isComPortName(std::string_view value);

// The record a name stands for, its port left empty; nothing for a name of
// another shape or class.
std::optional<DeviceRecord> recordOfName(std::string_view deviceName);

// Reads the "PortName" under a key path; nothing when the key or the value
// is missing or is not text.
using PortNameReader = std::function<std::optional<std::string>(const std::string& keyPath)>;

// The records of a list in its order, each COM port with the port its
// "PortName" names, or empty text when that is missing, unreadable or no
// port name.
std::vector<DeviceRecord> recordsOfList(std::string_view list, const PortNameReader& readPortName);

} // namespace korvan::discovery::windows
