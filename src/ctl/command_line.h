// korvanctl's command line, read into one Invocation before anything else runs.
//
// Parsing is pure: it looks at the words only, never at a port or device, so
// a wrong line name, a malformed mask or an option out of place is reported
// before the adapter is touched. Options may stand anywhere among the words,
// as "--port DEVICE" or "--port=DEVICE" (--adapter and --wait likewise); --help (-h, and /? on
// Windows) and --version end parsing where they stand. Line names are read as people type them: in any letter
// case, or as the pictures print them (K-LINE TX as K-LINE or K-LINE-TX); a
// word that names nothing is answered with the valid words and the nearest one.
// Every word quoted back in a message is quoted as a shell reads it back, so
// a control character typed in it reaches the terminal only as text.
#pragma once

#include "ctl/switch_plan.h"
#include "discovery/adapter_selector.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace korvan::ctl {

enum class Command { List, Status, Switch, Help, Version };

struct Invocation {
    Command command = Command::Help;
    SwitchRequest change {};                           // Switch only
    std::optional<std::string> port;                   // probe this port instead of discovering one
    std::optional<discovery::AdapterSelector> adapter; // the one discovered adapter to take
    bool json = false;
    bool probe = false; // List only: identify each candidate
    // How long to wait for a port another program holds; the link's default when not given.
    std::optional<std::chrono::milliseconds> wait;
};

struct UsageError {
    std::string message;
};

// The words after the program name.
[[nodiscard]] std::variant<Invocation, UsageError> parseCommandLine(std::span<const std::string_view> words);

// 0x00 to 0xFF: hex after 0x or 0X, else decimal; nothing else.
[[nodiscard]] std::optional<std::uint8_t> parseMask(std::string_view word);

// Seconds as a whole or decimal number ("2", "0.5"), up to a day, to the millisecond.
std::optional<std::chrono::milliseconds> parseSeconds(std::string_view word);

} // namespace korvan::ctl
