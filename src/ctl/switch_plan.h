// The mask a switching command writes, decided from what the adapter reported.
//
// The window's rule holds here too: a new mask is always built from the state
// the adapter reported last, never from what was asked before, so lines the
// command does not name travel back unchanged, and bits 6 and 7, which carry
// no line, always do (set takes the six lines from its mask). Lines the
// firmware does not switch are refused as a whole; a plan with refused lines
// writes nothing.
#pragma once

#include <cstdint>

namespace korvan::ctl {

enum class SwitchKind { On, Off, Set };

struct SwitchRequest {
    SwitchKind kind = SwitchKind::Set;
    std::uint8_t value = 0; // On, Off: the bits of the lines named; Set: the six lines' mask
};

struct SwitchPlan {
    std::uint8_t mask = 0;    // what to write
    std::uint8_t refused = 0; // bits the firmware may not change; non-zero writes nothing
};

SwitchPlan planSwitch(const SwitchRequest& request, std::uint8_t reported, std::uint16_t firmware);

} // namespace korvan::ctl
