#include "ctl/switch_plan.h"

#include "core/adapter_lines.h"

namespace korvan::ctl {

SwitchPlan planSwitch(const SwitchRequest& request, std::uint8_t reported, std::uint16_t firmware)
{
    // Firmware that switches only pin 15 has every other bit fixed, bits 6
    // and 7 included; otherwise a whole mask is written as given.
    const std::uint8_t writable = core::switchableBits(firmware);
    const auto fixed = static_cast<std::uint8_t>(~writable);
    if (request.kind == SwitchKind::Set)
        return { request.value, static_cast<std::uint8_t>((request.value ^ reported) & fixed) };
    return { core::switchedMask(reported, request.kind == SwitchKind::On, request.value),
             static_cast<std::uint8_t>(request.value & fixed) };
}

} // namespace korvan::ctl
