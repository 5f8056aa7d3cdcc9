#include "pin_lines.h"

#include "protocol.h"

namespace korvan::panel {

ButtonAction actionOfButton(int button)
{
    for (const PinLine& line : PinLines) {
        if (line.onButton == button)
            return { 1, line.bit };
        if (line.offButton == button)
            return { 0, line.bit };
    }
    return { 0, 0 };
}

std::string_view modelCaption(std::uint16_t firmware)
{
    switch (firmware & 0xF000) {
    case 0x0000:
        return "KORVAN v1.0-v1.4 SWITCHDESK";
    case 0x1000:
        return "KORVAN v1.9 SWITCHDESK";
    case 0x2000:
        return "KORVAN v2.0 SWITCHDESK";
    default:
        return DesignCaption;
    }
}

std::optional<std::uint8_t> statusMask(std::span<const std::uint8_t> reply)
{
    if (reply.size() < 3 || reply[0] != link::CmdReadPins || reply[1] != link::ReadPinsReplyLength)
        return std::nullopt;
    return reply[2];
}

} // namespace korvan::panel
