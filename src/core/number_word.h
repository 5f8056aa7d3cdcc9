// Numbers as the desk's tools read them from a command line, one rule for
// all: hex after 0x or 0X, else decimal, and nothing else. No sign, no
// blank, no octal: "010" is ten, as a person reading it means.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvan::core {

// The number the word spells, if it spells one no greater than max.
std::optional<std::uint32_t> parseNumberWord(std::string_view word, std::uint32_t max);

} // namespace korvan::core
