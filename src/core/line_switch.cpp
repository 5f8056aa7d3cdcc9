/*
 * Works out by bit arithmetic alone which byte a switch request writes. Call mistakeIn first:
 * planSwitch drops bits without a line and lets off win over on, and reports neither.
 */
#include "core/line_switch.h"

#include "core/adapter_lines.h"

namespace korvan::core {

SwitchMistake mistakeIn(const LineSwitch& request)
{
    const auto named = static_cast<std::uint8_t>(request.on | request.off | request.mask.value_or(0));
    if (named & ~LineBits)
        return SwitchMistake::BitWithoutLine;
    if (request.on & request.off)
        return SwitchMistake::BothWays;
    return SwitchMistake::None;
}

SwitchPlan planSwitch(const LineSwitch& request, std::uint8_t reported, std::uint16_t firmware)
{
    const auto fixed = static_cast<std::uint8_t>(LineBits & ~switchableBits(firmware));
    const auto kept = static_cast<std::uint8_t>(reported & ~LineBits);
    if (request.mask) {
        const auto mask = static_cast<std::uint8_t>((*request.mask & LineBits) | kept);
        // Only fixed lines whose bit would change count as refused; naming one at its present
        // state is allowed here.
        const auto refused = static_cast<std::uint8_t>((mask ^ reported) & fixed);
        return { refused ? std::nullopt : std::optional(mask), refused };
    }
    const auto named = static_cast<std::uint8_t>((request.on | request.off) & LineBits);
    if (!named)
        return {};
    if (const auto refused = static_cast<std::uint8_t>(named & fixed))
        return { std::nullopt, refused };
    // Reported 0x81 with on 0x02 and off 0x01 gives 0x02 among the lines, and the kept 0x80 makes
    // it 0x82.
    return { static_cast<std::uint8_t>(((reported | request.on) & ~request.off & LineBits) | kept), 0 };
}

} // namespace korvan::core
