#include "ctl/switch_plan.h"

#include "core/adapter_lines.h"

namespace korvan::ctl {

SwitchPlan planSwitch(const SwitchRequest& request, std::uint8_t reported, std::uint16_t firmware)
{
    // Firmware that switches only pin 15 has every other line fixed. A whole
    // mask sets the six lines; bits 6 and 7 carry no line and, as with on and
    // off, go back as the adapter reported them.
    const std::uint8_t writable = core::switchableBits(firmware);
    const auto fixed = static_cast<std::uint8_t>(~writable);
    if (request.kind == SwitchKind::Set) {
        const auto mask = static_cast<std::uint8_t>((request.value & core::LineBits) | (reported & ~core::LineBits));
        return { mask, static_cast<std::uint8_t>((mask ^ reported) & fixed) };
    }
    return { core::switchedMask(reported, request.kind == SwitchKind::On, request.value),
             static_cast<std::uint8_t>(request.value & fixed) };
}

} // namespace korvan::ctl
