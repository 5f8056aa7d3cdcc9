#include "sim/frame_assembler.h"

#include "link/protocol.h"

#include <optional>

namespace korvan::sim {
namespace {

std::optional<std::uint8_t> requestLength(std::uint8_t command)
{
    switch (command) {
    case link::CmdIdentify:
        return static_cast<std::uint8_t>(link::IdentifyPayloadLength);
    case link::CmdReadPins:
        return 0;
    case link::CmdWritePins:
        return 1;
    default:
        return std::nullopt;
    }
}

} // namespace

std::vector<std::vector<std::uint8_t>> FrameAssembler::feed(std::span<const std::uint8_t> bytes)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::uint8_t byte : bytes) {
        pending_.push_back(byte);
        // A head that cannot start a request loses its first byte, and the
        // rest is looked at again: the second byte may be a command itself.
        while (!pending_.empty()
               && (!requestLength(pending_[0])
                   || (pending_.size() >= link::FrameHeadLength && pending_[1] != *requestLength(pending_[0]))))
            pending_.erase(pending_.begin());
        if (pending_.size() >= link::FrameHeadLength && pending_.size() == link::FrameHeadLength + pending_[1]) {
            frames.push_back(std::move(pending_));
            pending_.clear();
        }
    }
    return frames;
}

} // namespace korvan::sim
