// The USB devices the kernel knows and the ttys that hang on them, read from
// sysfs. bus/usb/devices holds one link per device and per interface; only
// entries with idVendor/idProduct are devices. class/tty holds one link per
// tty of any driver; a tty belongs to USB when its "device" link resolves to
// a USB interface (CDC ACM and vendor drivers) or to a port folder inside one
// (usb-serial), and the interface's parent is one of the listed devices.
// Symlinks are resolved with the library's bounded resolution, so a link
// loop fails the one entry instead of hanging the scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvan::discovery::sysfs {

struct UsbDevice {
    std::filesystem::path path; // resolved device folder
    std::string sysName;        // e.g. "1-1.2", "usb1"
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint8_t deviceClass = 0;
    std::uint8_t deviceSubClass = 0;
    std::uint8_t deviceProtocol = 0;
    unsigned interfaceCount = 0;
    std::optional<std::string> serial;
};

struct UsbTty {
    std::string ttyName;         // e.g. "ttyUSB0"
    std::size_t deviceIndex = 0; // into UsbTree::devices
    std::uint8_t interfaceNumber = 0;
};

struct UsbTree {
    std::vector<UsbDevice> devices;
    std::vector<UsbTty> ttys;
};

// Devices and ttys whose attributes could all be read; anything else is left
// out. An unreadable tree yields an empty one.
UsbTree readUsbTree(const std::filesystem::path& sysRoot);

} // namespace korvan::discovery::sysfs
