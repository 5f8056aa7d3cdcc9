// Cuts a byte stream into requests by counting: command, length n, n bytes.
//
// The adapter knows three requests, each with one length (identify 32, read
// pins 0, write pins 1), so a byte that cannot start one (another code, or a
// code followed by a length it never has) is garbage, as a modem probe "AT\r"
// from another program would be. It is dropped and the search goes on at the
// next byte, so the request that follows garbage is found and answered; a
// frame whose head is good is taken whole, whatever its payload.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvan::sim {

class FrameAssembler {
public:
    // The requests completed by `bytes`; an unfinished one is kept for the next call.
    std::vector<std::vector<std::uint8_t>> feed(std::span<const std::uint8_t> bytes);

private:
    std::vector<std::uint8_t> pending_;
};

} // namespace korvan::sim
