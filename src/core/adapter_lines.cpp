/*
 * Looks up a line by its bit and reads what the adapter sends: its firmware word and its status
 * reply. Input that fits nothing is answered in three ways: an exception for a bit, a general
 * caption for a firmware word, an empty optional for a reply.
 */
#include "core/adapter_lines.h"

#include "link/protocol.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace korvan::core {

const AdapterLine& lineOfBit(std::uint8_t bit)
{
    // The whole value must be equal, so 0 or a mask of two lines such as 0x03 throws as well.
    const auto it = std::find_if(AdapterLines.begin(), AdapterLines.end(),
                                 [bit](const AdapterLine& line) { return line.bit == bit; });
    if (it == AdapterLines.end())
        throw std::out_of_range("no line has bit value " + std::to_string(bit));
    return *it;
}

std::string_view modelCaption(std::uint16_t firmware)
{
    // Only the top four bits count: 0x1234 gives 0x1000.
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
    // The length is tested first so that the reads after it stay in bounds. Bytes after the third
    // are ignored.
    if (reply.size() < 3 || reply[0] != link::CmdReadPins || reply[1] != link::ReadPinsReplyLength)
        return std::nullopt;
    return reply[2];
}

} // namespace korvan::core
