#include "sim/frame_assembler.h"

#include "link/protocol.h"

namespace korvan::sim {

std::vector<std::vector<std::uint8_t>> FrameAssembler::feed(std::span<const std::uint8_t> bytes)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (std::uint8_t byte : bytes) {
        pending_.push_back(byte);
        if (pending_.size() >= link::FrameHeadLength && pending_.size() == link::FrameHeadLength + pending_[1]) {
            frames.push_back(std::move(pending_));
            pending_.clear();
        }
    }
    return frames;
}

} // namespace korvan::sim
