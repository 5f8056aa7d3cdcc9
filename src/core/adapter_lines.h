// The adapter's six lines and what its firmware word and status replies say.
//
// The adapter reports and takes its line state as one byte, a bit per line;
// bits 6 and 7 have no line but travel unchanged in every mask written back.
// Firmware below 0x1000 switches only the pin 15 line; the firmware's top four
// bits also name the model generation. Everything here is a pure decision,
// shared by every front end and korvanctl.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvan::core {

struct AdapterLine {
    std::uint8_t bit;       // the line's bit value in a line mask
    std::string_view name;  // short name for scripts
    std::string_view label; // what the line's pictures show
};

// The pin 15 line first, then the order in which the panel redraws the rest.
inline constexpr std::array<AdapterLine, 6> AdapterLines { {
    { 0x01, "pin15", "pin 15 to pins 4 and 5" },
    { 0x02, "kline", "K-LINE TX to pin 15" },
    { 0x08, "pin1", "pin 1 to pins 4 and 5" },
    { 0x04, "pin9", "pin 9 to pins 4 and 5" },
    { 0x10, "ddl-tx", "DDL-TX on pin 13" },
    { 0x20, "ddl-clk", "DDL-CLK on pin 10" },
} };

inline constexpr std::uint8_t AlwaysOfferedBit = 0x01;

// The six lines' bits together; bits 6 and 7 are the adapter's own.
inline constexpr std::uint8_t LineBits = [] {
    std::uint8_t bits = 0;
    for (const AdapterLine& line : AdapterLines)
        bits |= line.bit;
    return bits;
}();

// The line of a bit value; throws std::out_of_range for a bit without a line.
const AdapterLine& lineOfBit(std::uint8_t bit);

// Whether the firmware offers the five lines besides pin 15.
constexpr bool offersAllLines(std::uint16_t firmware) { return (firmware & 0xF000) != 0; }

// The bits a mask written to this firmware may change.
constexpr std::uint8_t switchableBits(std::uint16_t firmware)
{
    return offersAllLines(firmware) ? std::uint8_t { 0xFF } : AlwaysOfferedBit;
}

inline constexpr std::string_view DesignCaption = "KORVAN SWITCHDESK";
// The window caption for a firmware word; the design caption from 0x3000 on.
std::string_view modelCaption(std::uint16_t firmware);

// The mask of a valid status reply (0x5D, 1, mask), or nothing.
[[nodiscard]] std::optional<std::uint8_t> statusMask(std::span<const std::uint8_t> reply);

} // namespace korvan::core
