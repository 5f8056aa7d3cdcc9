/*
 * Builds the reply to one request frame: the first byte chooses the command, what follows the head
 * is its payload, and a payload of the wrong shape gives nullopt. The mask belongs to the caller
 * and carries the pins' state from a write to later reads.
 */
#include "sim/adapter_replies.h"

#include "link/protocol.h"

#include <algorithm>

namespace korvan::sim {

std::optional<std::vector<std::uint8_t>> replyTo(std::span<const std::uint8_t> request, std::uint16_t firmware,
                                                 std::uint8_t& mask)
{
    // subspan needs a request at least as long as the head.
    if (request.size() < link::FrameHeadLength)
        return std::nullopt;
    const auto payload = request.subspan(link::FrameHeadLength);

    switch (request[0]) {
    case link::CmdIdentify:
        if (payload.size() != link::IdentifyPayloadLength
            || !std::all_of(payload.begin(), payload.end(), [](std::uint8_t b) { return b == 0; }))
            return std::nullopt;
        // The firmware number goes out high byte first: 0x0104 as 0x01, 0x04.
        return std::vector<std::uint8_t> { link::CmdIdentify, link::IdentifyReplyLength, 0x00,
                                           static_cast<std::uint8_t>(firmware >> 8),
                                           static_cast<std::uint8_t>(firmware & 0xFF) };
    case link::CmdReadPins:
        if (!payload.empty())
            return std::nullopt;
        return std::vector<std::uint8_t> { link::CmdReadPins, link::ReadPinsReplyLength, mask };
    case link::CmdWritePins:
        if (payload.size() != 1)
            return std::nullopt;
        // Stored before replying, so the answer echoes the new mask.
        mask = payload[0];
        return std::vector<std::uint8_t> { link::CmdWritePins, 1, mask };
    default:
        return std::nullopt;
    }
}

} // namespace korvan::sim
