// One adapter among several, chosen by what tells them apart.
//
// A selector names the adapter by its USB serial number ("serial:A600XYZ"),
// by its place on the bus ("usb:1-2.3"), or by its port ("port:/dev/ttyUSB0",
// or the port alone). Choosing walks the candidates discovery would probe and
// probes none of them: a selector that matches no candidate, or more than
// one, is answered before any port is opened, so a bench never switches the
// wrong adapter by accident. A port given by another path to the same device
// node (a /dev/serial/by-id link) matches too.
#pragma once

#include "discovery/device_registry.h"
#include "discovery/discovery.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::discovery {

struct AdapterSelector {
    enum class Key { Serial, Location, Port };
    Key key = Key::Port;
    std::string value;
    std::string text; // as given, for messages
};

// Nothing for a selector with an empty value ("serial:", "").
std::optional<AdapterSelector> parseAdapterSelector(std::string_view text);

bool selects(const AdapterSelector& selector, const Candidate& candidate);

// The candidates the selector matches, in discovery's order: exactly one
// is a choice, none or several are not.
std::vector<Candidate> matchingCandidates(const DeviceRegistry& registry, const AdapterSelector& selector);

} // namespace korvan::discovery
