// The names a system lists for the two adapter variants, as the device-name
// walks see them: a bridge adapter is one USB serial device; a hub adapter is
// five devices, of which only the one with product id 55D3 is its port.
#pragma once

#include <string>
#include <vector>

namespace korvan::discovery::testing {

// The serial device of a bridge adapter with this serial number.
std::string bridgeAdapterName(const std::string& serial);

struct HubAdapterNames {
    std::string hub;         // the USB hub inside it
    std::string port;        // the serial port the adapter is reached through
    std::string interface00; // two serial interfaces of the device itself
    std::string interface02;
    std::string device; // the device itself

    // The five, in the order a system lists them.
    std::vector<std::string> all() const;
};

// A hub adapter's names; one function rather than a global, so that tests may
// build their own globals from it.
const HubAdapterNames& hubAdapter();

} // namespace korvan::discovery::testing
