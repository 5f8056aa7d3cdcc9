// The operating system's records of devices, as discovery needs them.
//
// Discovery walks a list of device names and asks, for a chosen name, which
// serial port belongs to it. Windows answers both from QueryDosDevice and the
// registry; other systems build the same names from their own device tree, so
// that one walk finds the same adapters everywhere. Each backend lives in a
// file of its own, chosen by the build.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::discovery {

// What tells one adapter from another of the same kind: the USB serial number
// the device reports and its place on the bus, each empty when unknown.
struct DeviceIdentity {
    std::string serial;
    std::string location;
};

// The identity a Windows device name carries in its instance part: a device
// with a serial number unique among its kind is listed under that number,
// any other under an instance id the system makes up from the device's place
// ("5&2a3b&0&3"), recognised by the "&" a serial number never holds there.
DeviceIdentity identityInDeviceName(std::string_view deviceName);

class DeviceRegistry {
public:
    virtual ~DeviceRegistry() = default;

    // Every device name the system knows, each closed by a NUL; the list ends
    // at the first empty name. An unusable list is returned empty.
    virtual std::string deviceNameList() const = 0;

    // The text value "PortName" under the key whose path (relative to the
    // machine's device root, see DeviceKeyPath) is given; nullopt when the key
    // or the value is missing or cannot be read as text.
    virtual std::optional<std::string> readPortName(const std::string& keyPath) const = 0;

    // Whether a value read as "PortName" names a port this system can open.
    virtual bool isPortName(const std::string& value) const = 0;

    // The identity of a listed device; by default what its name carries.
    virtual DeviceIdentity identityOf(std::string_view deviceName) const { return identityInDeviceName(deviceName); }
};

// The backend of the system the program was built for.
std::unique_ptr<DeviceRegistry> makeSystemDeviceRegistry();

} // namespace korvan::discovery
