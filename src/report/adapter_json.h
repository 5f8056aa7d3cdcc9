// What the front ends print about an adapter as JSON, in one shape: korvanctl's
// --json and the service's answers and events build it here, with nlohmann's
// ordered_json, so the keys come out in the order written here and the same
// words mean the same things everywhere.
//
// One rule for text that is not UTF-8: a port name is whatever bytes the
// system gave, and JSON text must be UTF-8. Every byte sequence that is not
// valid UTF-8 becomes U+FFFD, the character Unicode keeps for "a character
// that could not be read", never a guessed character: a name shown as
// "\u00ff" could not be told from a port really named "ÿ". The exact bytes of
// such a name are in korvanctl's plain-text output, quoted as the system's
// shell reads them back.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace korvan::report {

// The line state the adapter reported last, and who reported it.
struct AdapterState {
    std::string port;
    std::uint16_t firmware = 0;
    std::uint8_t mask = 0;
};

// {"port", "firmware": "0x2000", "generation": the model caption,
//  "mask": "0x3f", "offered": [names of the lines this firmware switches],
//  "lines": {name: connected, ...}}, lines in the order of core::AdapterLines.
void to_json(nlohmann::ordered_json& json, const AdapterState& state);

// The value as JSON text on one line, under the rule above.
std::string jsonText(const nlohmann::ordered_json& value);
std::string jsonText(const nlohmann::json& value);

} // namespace korvan::report
