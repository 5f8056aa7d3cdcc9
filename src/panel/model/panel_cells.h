// Where each line sits on the panel: its ON and OFF buttons and its closed and
// open pictures, by their numbers (ButtonN, ImageN).
//
// This one table wires the twelve buttons and twelve pictures to the lines;
// click handlers, redraws, accessible names and tests all read it, so a
// button can only switch the line whose cell it stands in.
#pragma once

#include "core/adapter_lines.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvan::panel {

struct PanelCell {
    std::uint8_t bit; // the line, by its bit value
    int onButton;
    int offButton;
    int closedImage; // shown when the line is connected
    int openImage;
};

// The pin 15 line first, then the rest in the order the panel redraws them.
inline constexpr std::array<PanelCell, 6> PanelCells { {
    { 0x01, 5, 6, 5, 6 },
    { 0x02, 11, 12, 11, 12 },
    { 0x08, 1, 2, 1, 2 },
    { 0x04, 3, 4, 3, 4 },
    { 0x10, 7, 8, 7, 8 },
    { 0x20, 9, 10, 9, 10 },
} };

inline constexpr int ButtonCount = 12;
inline constexpr int ImageCount = 12;

// The cell of ButtonN or ImageN (1 to 12); std::out_of_range for any other.
const PanelCell& cellOfButton(int button);
const PanelCell& cellOfImage(int image);
const core::AdapterLine& lineOf(const PanelCell& cell);

// The line a button switches, and whether it switches it on.
struct ButtonAction {
    std::uint8_t switchOn;
    std::uint8_t pinBit;
};
ButtonAction actionOfButton(int button);

// What a screen reader says for a control: its line and what it shows or
// does, e.g. "pin 9 to pins 4 and 5: connected" or "... : ON".
std::string imageDescription(int image);
std::string buttonDescription(int button);

} // namespace korvan::panel
