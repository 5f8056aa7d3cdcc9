/*
 * Finds a line's row by button or picture number, and interprets the adapter's firmware word and
 * status reply. An unknown number throws, while a reply that does not fit gives an empty optional
 * for the caller to handle.
 */
#include "pin_lines.h"

#include "protocol.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace korvan::panel {

const PinLine& lineOfButton(int button)
{
    const auto it = std::find_if(PinLines.begin(), PinLines.end(),
        [button](const PinLine& line) { return line.onButton == button || line.offButton == button; });
    if (it == PinLines.end())
        throw std::out_of_range("no button " + std::to_string(button));
    return *it;
}

const PinLine& lineOfImage(int image)
{
    const auto it = std::find_if(PinLines.begin(), PinLines.end(),
        [image](const PinLine& line) { return line.closedImage == image || line.openImage == image; });
    if (it == PinLines.end())
        throw std::out_of_range("no image " + std::to_string(image));
    return *it;
}

ButtonAction actionOfButton(int button)
{
    const PinLine& line = lineOfButton(button);
    return { std::uint8_t(line.onButton == button ? 1 : 0), line.bit };
}

std::string_view modelCaption(std::uint16_t firmware)
{
    // Only the top hex digit decides: 0x1234 masks to 0x1000 and gets the v1.9 caption.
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
    // The size is tested first so that the three reads stay in bounds; bytes after the third are
    // ignored.
    if (reply.size() < 3 || reply[0] != link::CmdReadPins || reply[1] != link::ReadPinsReplyLength)
        return std::nullopt;
    return reply[2];
}

} // namespace korvan::panel
