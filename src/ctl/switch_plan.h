// What a switching command asks for, as korvanctl's words give it.
//
// "on" and "off" name lines; "set" gives the six lines' whole mask. What is
// written is decided by the core's one switching rule (core/line_switch.h).
#pragma once

#include "core/line_switch.h"

#include <cstdint>

namespace korvan::ctl {

enum class SwitchKind { On, Off, Set };

struct SwitchRequest {
    SwitchKind kind = SwitchKind::Set;
    std::uint8_t value = 0; // On, Off: the bits of the lines named; Set: the six lines' mask
};

constexpr core::LineSwitch lineSwitchOf(const SwitchRequest& request)
{
    switch (request.kind) {
    case SwitchKind::On:
        return core::LineSwitch::connect(request.value);
    case SwitchKind::Off:
        return core::LineSwitch::open(request.value);
    case SwitchKind::Set:
        break;
    }
    return core::LineSwitch::wholeMask(request.value);
}

} // namespace korvan::ctl
