// The six switchable lines and what the adapter's firmware word says of them.
//
// The adapter reports and takes its line state as one byte, a bit per line;
// bits 6 and 7 have no line but travel unchanged in every mask written back.
// Firmware below 0x1000 switches only the pin 15 line. Everything here is a
// pure decision, shared by the window and the command-line tool.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace korvan::panel {

struct PinLine {
    std::uint8_t bit;        // the line's bit value in PinMask
    int onButton;            // ButtonN
    int offButton;
    int closedImage;         // ImageN shown when the bit is set
    int openImage;
    std::string_view name;   // short name for scripts
    std::string_view label;  // what the pictures show
};

// In the order the panel redraws them after the pin 15 line.
inline constexpr std::array<PinLine, 6> PinLines { {
    { 0x01, 5, 6, 5, 6, "pin15", "pin 15 to pins 4 and 5" },
    { 0x02, 11, 12, 11, 12, "kline", "K-LINE TX to pin 15" },
    { 0x08, 1, 2, 1, 2, "pin1", "pin 1 to pins 4 and 5" },
    { 0x04, 3, 4, 3, 4, "pin9", "pin 9 to pins 4 and 5" },
    { 0x10, 7, 8, 7, 8, "ddl-tx", "DDL-TX on pin 13" },
    { 0x20, 9, 10, 9, 10, "ddl-clk", "DDL-CLK on pin 10" },
} };

inline constexpr std::uint8_t AlwaysOfferedBit = 0x01;
inline constexpr int ButtonCount = 12;

// The line of ButtonN or ImageN (1 to 12).
const PinLine& lineOfButton(int button);
const PinLine& lineOfImage(int image);

// The line a button switches, and whether it switches it on.
struct ButtonAction {
    std::uint8_t switchOn;
    std::uint8_t pinBit;
};
ButtonAction actionOfButton(int button);

// Whether the firmware offers the five lines besides pin 15.
constexpr bool offersAllLines(std::uint16_t firmware) { return (firmware & 0xF000) != 0; }

// The window caption for a firmware word; the design caption from 0x3000 on.
std::string_view modelCaption(std::uint16_t firmware);
inline constexpr std::string_view DesignCaption = "KORVAN SWITCHDESK";

// The mask of a valid status reply (0x5D, 1, mask), or nothing.
std::optional<std::uint8_t> statusMask(std::span<const std::uint8_t> reply);

// The mask to write: the last reported one with pinBit set or cleared.
constexpr std::uint8_t switchedMask(std::uint8_t pinMask, std::uint8_t switchOn, std::uint8_t pinBit)
{
    return switchOn ? static_cast<std::uint8_t>(pinMask | pinBit) : static_cast<std::uint8_t>(pinMask & ~pinBit);
}

} // namespace korvan::panel
