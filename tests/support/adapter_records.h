// The device records a system lists for the two adapter variants, as the
// walks see them: a bridge adapter is one USB serial port; a hub adapter is
// five records, of which only the 55D3 serial port is its port.
#pragma once

#include "discovery/device_registry.h"

#include <string>
#include <vector>

namespace korvan::discovery::testing {

// The serial port of a bridge adapter with this serial number.
DeviceRecord bridgeAdapterPort(const std::string& serial, const std::string& port);

struct HubAdapterRecords {
    DeviceRecord hub;         // the USB hub inside it
    DeviceRecord port;        // the serial port the adapter is reached through
    DeviceRecord interface00; // two serial interfaces of the device itself
    DeviceRecord interface02;
    DeviceRecord device; // the device itself

    // The five, in the order a system lists them.
    std::vector<DeviceRecord> all() const;
};

// A hub adapter's records with its port's name; its place is "5&2", as a
// system that names places so gives it.
HubAdapterRecords hubAdapter(const std::string& port);

} // namespace korvan::discovery::testing
