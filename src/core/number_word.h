// Numbers as the desk's tools read them from a command line, one rule for
// all: hex after 0x or 0X, else decimal, and nothing else. No sign, no
// blank, no octal: "010" is ten, as a person reading it means. And hex as
// every front end writes it, so a mask reads the same in each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvan::core {

// The number the word spells, if it spells one no greater than max.
std::optional<std::uint32_t> parseNumberWord(std::string_view word, std::uint32_t max);

enum class HexCase { Lower, Upper };

// The value's lowest `digits` hex digits, leading zeros included.
std::string hexDigits(std::uint32_t value, int digits, HexCase letters = HexCase::Lower);

// 0x and lower-case digits: a firmware word has four, a mask two.
inline std::string hexWord(std::uint32_t value, int digits) { return "0x" + hexDigits(value, digits); }

} // namespace korvan::core
