/*
 * Supplies the system registry as a SysfsDeviceRegistry on its default roots, /sys and /dev.
 */
#include "discovery/sysfs/sysfs_device_registry.h"

namespace korvan::discovery {

std::unique_ptr<DeviceRegistry> makeSystemDeviceRegistry() { return std::make_unique<SysfsDeviceRegistry>(); }

} // namespace korvan::discovery
