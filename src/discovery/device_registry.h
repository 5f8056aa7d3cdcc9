// The operating system's records of USB devices, as discovery needs them.
//
// Each system's backend lists what it knows as values: every USB device, once
// more as a hub when it is one, and every serial port on a USB device with the
// name a program opens it by. The walks decide over these values alone, so
// they are one piece of code whatever the system calls its devices. Each
// backend lives in a file of its own, chosen by the build.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvan::discovery {

// What a record stands for: a USB device as a whole, the same device in its
// role as a hub, or a serial port the device offers.
enum class DeviceKind { Device, Hub, SerialPort };

struct DeviceRecord {
    DeviceKind kind = DeviceKind::Device;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // Set where the system treats each interface of a composite device as a
    // device of its own (several interfaces, each its own function): the
    // interface the record belongs to. Unset for a device taken whole.
    std::optional<std::uint8_t> interface {
    };
    std::string serial {};   // the USB serial number, empty when unknown
    std::string location {}; // the USB place ("1-2.3" on Linux), empty when unknown
    // A serial port's name as a program opens it ("COM5", "/dev/ttyUSB0");
    // empty when the system gives none that names a port.
    std::string port {};

    bool operator==(const DeviceRecord&) const = default;
};

class DeviceRegistry {
public:
    virtual ~DeviceRegistry() = default;

    // Every record, in the system's order; empty when the system's list
    // cannot be had.
    virtual std::vector<DeviceRecord> devices() const = 0;
};

// The backend of the system the program was built for.
std::unique_ptr<DeviceRegistry> makeSystemDeviceRegistry();

} // namespace korvan::discovery
