// What a switch writes, decided once for every front end.
//
// A switch names lines to connect and lines to open, or gives a whole mask of
// the six lines. Either way the mask written is built from the state the
// adapter has just reported: lines the switch does not name travel back as
// they are, and bits 6 and 7, which carry no line, always travel back as
// reported. A request that names a bit without a line (a whole mask with bit 6
// or 7 set) or a line both to connect and to open asks for something no write
// does, and is refused before the port is touched. Lines the firmware does
// not switch refuse the whole switch, so nothing is written; a whole mask is
// refused only when it would change such a line. A switch that names no line
// writes nothing: its result is the state just read.
#pragma once

#include <cstdint>
#include <optional>

namespace korvan::core {

struct LineSwitch {
    std::uint8_t on = 0;              // lines to connect
    std::uint8_t off = 0;             // lines to open
    std::optional<std::uint8_t> mask; // instead: the six lines' whole mask

    static constexpr LineSwitch lines(std::uint8_t on, std::uint8_t off) { return { on, off, std::nullopt }; }
    static constexpr LineSwitch connect(std::uint8_t bits) { return { bits, 0, std::nullopt }; }
    static constexpr LineSwitch open(std::uint8_t bits) { return { 0, bits, std::nullopt }; }
    static constexpr LineSwitch wholeMask(std::uint8_t mask) { return { 0, 0, mask }; }
};

enum class SwitchMistake {
    None,
    BitWithoutLine, // bit 6 or 7 named
    BothWays,       // a line both to connect and to open
};

// What is wrong with the request itself, whatever the adapter reports.
[[nodiscard]] SwitchMistake mistakeIn(const LineSwitch& request);

struct SwitchPlan {
    std::optional<std::uint8_t> mask; // what to write; nothing when refused or no line is named
    std::uint8_t refused = 0;         // lines asked for that this firmware does not switch
};

// The mask to write from the state just reported, for a request without a mistake.
[[nodiscard]] SwitchPlan planSwitch(const LineSwitch& request, std::uint8_t reported, std::uint16_t firmware);

} // namespace korvan::core
