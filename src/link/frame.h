// One frame of the wire protocol as a value: a command code and its payload.
//
// The length byte a frame carries on the wire is its payload's own length,
// so a request can never announce more or fewer bytes than it holds. A
// payload longer than one length byte can count is no frame at all.
#pragma once

#include "link/protocol.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace korvan::link {

class Frame {
public:
    explicit Frame(std::uint8_t command, std::span<const std::uint8_t> payload = {})
    {
        if (payload.size() > MaxFrameLength - FrameHeadLength)
            throw std::length_error("a frame's payload is at most 255 bytes");
        wire_[0] = command;
        wire_[1] = static_cast<std::uint8_t>(payload.size());
        std::copy(payload.begin(), payload.end(), wire_.begin() + FrameHeadLength);
    }

    std::uint8_t command() const { return wire_[0]; }
    std::span<const std::uint8_t> payload() const { return { wire_.data() + FrameHeadLength, wire_[1] }; }
    // The bytes on the wire: command, length, payload.
    std::span<const std::uint8_t> wire() const { return { wire_.data(), FrameHeadLength + wire_[1] }; }

private:
    std::array<std::uint8_t, MaxFrameLength> wire_ {};
};

} // namespace korvan::link
