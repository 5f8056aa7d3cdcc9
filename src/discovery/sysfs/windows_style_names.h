// The names Windows lists for USB devices and for the serial ports on them,
// built from the USB tree. Every device is listed under the USB device
// interface, a hub also under the hub interface, and every USB tty as a COM
// port: ports of composite devices carry their interface number ("&MI_nn"),
// the bridge chip's port is named by its driver's own bus with the ids
// joined by "+", any other port is named like its device. The instance part
// is the device's serial when that is safe in a name and unique among
// devices of the same ids, else the device's place on the bus. A serial is
// safe when it holds only characters an instance id keeps, none of "+", "&",
// "_" and "#": so it can never spell a USB id that discovery looks for, nor
// an interface or port suffix. Where one device has several ttys that would
// share a name (one interface of many ports, or a device that is not split
// into its interfaces), each gets "&" and its number among them, in order of
// interface and tty name, added to the instance; a number that would spell
// a name some other tty has is passed over, so every tty's name is its own.
#pragma once

#include "discovery/sysfs/usb_tree.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvan::discovery::sysfs {

struct NamedPort {
    std::string deviceName;
    std::string ttyName;
    std::size_t deviceIndex = 0; // into UsbTree::devices
};

struct DeviceNames {
    std::vector<std::string> devices; // sorted
    std::vector<NamedPort> ports;     // sorted by name
};

DeviceNames nameDevices(const UsbTree& tree);

} // namespace korvan::discovery::sysfs
