// The command line of korvan-serve.
//
// Safe unless told otherwise: the service listens on the loopback address,
// where only programs of this computer reach it. Any other address is
// refused unless a token file is given, so the lines of a bench are never
// open to a whole network by one mistyped option.
#pragma once

#include "discovery/adapter_selector.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvan::serve {

inline constexpr std::string_view DefaultListenHost = "127.0.0.1";
inline constexpr std::uint16_t DefaultListenPort = 7361;

struct ServeOptions {
    std::string listenHost { DefaultListenHost }; // an IP address
    std::uint16_t listenPort = DefaultListenPort;
    std::optional<std::string> tokenFile;
    // PEM files; both or neither.
    std::optional<std::string> tlsCertificate;
    std::optional<std::string> tlsKey;
    // Empty: every adapter discovery finds.
    std::vector<discovery::AdapterSelector> adapters;
    bool help = false;
    bool version = false;
};

struct OptionsError {
    std::string message;
};

[[nodiscard]] std::variant<ServeOptions, OptionsError> parseServeOptions(std::span<const std::string_view> words);

// Whether the host is an IP address only this computer reaches.
[[nodiscard]] bool isLoopbackHost(std::string_view host);

extern const std::string_view ServeUsage;

} // namespace korvan::serve
