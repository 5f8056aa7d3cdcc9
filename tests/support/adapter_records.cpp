/*
 * Fills device records for the two adapter variants from shared id constants and the caller's port
 * name. The bridge record carries the caller's serial; the hub adapter's records carry a fixed
 * location instead.
 */
#include "support/adapter_records.h"

#include "discovery/adapter_ids.h"

namespace korvan::discovery::testing {

DeviceRecord bridgeAdapterPort(const std::string& serial, const std::string& port)
{
    return { .kind = DeviceKind::SerialPort,
             .vendorId = BridgeVendorId,
             .productId = BridgeProductId,
             .serial = serial,
             .port = port };
}

std::vector<DeviceRecord> HubAdapterRecords::all() const { return { hub, port, interface00, interface02, device }; }

HubAdapterRecords hubAdapter(const std::string& port)
{
    const auto record = [](DeviceKind kind, std::uint16_t product, std::optional<std::uint8_t> interface,
                           const char* location) {
        // Serial and port are not set here and keep their defaults. An interface of 0 is a real
        // number, distinct from nullopt.
        return DeviceRecord {
            .kind = kind, .vendorId = HubVendorId, .productId = product, .interface = interface, .location = location
        };
    };
    HubAdapterRecords hub {
        .hub = record(DeviceKind::Hub, 0x8091, std::nullopt, "5&1"),
        .port = record(DeviceKind::SerialPort, HubPortProductId, std::nullopt, "5&2"),
        .interface00 = record(DeviceKind::SerialPort, HubDeviceProductId, 0, "6&3"),
        .interface02 = record(DeviceKind::SerialPort, HubDeviceProductId, 2, "6&4"),
        .device = record(DeviceKind::Device, HubDeviceProductId, std::nullopt, "5&5"),
    };
    // The two interface records are serial ports too, but their port stays at its default.
    hub.port.port = port;
    return hub;
}

} // namespace korvan::discovery::testing
