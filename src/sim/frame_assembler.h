// Cuts a byte stream into frames by counting: command, length n, n bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvan::sim {

class FrameAssembler {
public:
    // The frames completed by `bytes`; an unfinished frame is kept for the next call.
    std::vector<std::vector<std::uint8_t>> feed(std::span<const std::uint8_t> bytes);

private:
    std::vector<std::uint8_t> pending_;
};

} // namespace korvan::sim
