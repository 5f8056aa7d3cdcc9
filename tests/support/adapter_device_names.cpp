/*
 * Builds '#'-separated device names from id text, an instance part and a device class constant;
 * the bridge serial is the only part a caller can vary.
 */
#include "support/adapter_device_names.h"

#include "discovery/device_names.h"

namespace korvan::discovery::testing {
std::string bridgeAdapterName(const std::string& serial)
{
    return "USBSERIAL#" + std::string(BridgeAdapterIds) + "+" + serial + "#0000#" + std::string(ComPortClass);
}

std::vector<std::string> HubAdapterNames::all() const { return { hub, port, interface00, interface02, device }; }

const HubAdapterNames& hubAdapter()
{
    const std::string com(ComPortClass);
    // Initialised on the first call, so a global in another source file can use the reference
    // during its own construction.
    static const HubAdapterNames names {
        .hub = "USB#VID_1A86&PID_8091#5&1#" + std::string(UsbHubClass),
        .port = "USB#VID_1A86&PID_55D3#5&2#" + com,
        .interface00 = "USB#VID_1A86&PID_55D2&MI_00#6&3#" + com,
        .interface02 = "USB#VID_1A86&PID_55D2&MI_02#6&4#" + com,
        .device = "USB#VID_1A86&PID_55D2#5&5#" + std::string(UsbDeviceClass),
    };
    return names;
}

} // namespace korvan::discovery::testing
