// What the adapter answers to each request, apart from any line effects.
//
// Requests of the wrong length, an identify whose payload is not all zero and
// unknown commands get no answer, so a program sending them waits in vain just
// as it would with the real adapter.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvan::sim {

// The reply to `request`, or nullopt if the adapter stays silent. A write
// pins request changes `mask`.
std::optional<std::vector<std::uint8_t>> replyTo(std::span<const std::uint8_t> request, std::uint16_t firmware,
                                                 std::uint8_t& mask);

} // namespace korvan::sim
