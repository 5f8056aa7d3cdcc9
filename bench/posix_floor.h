// The least a switching cycle could cost over a pseudo-terminal, the floor
// the link and the library are weighed against: open, one ioctl for raw mode
// and speed, write, a read that sleeps until the 3-byte reply is there, three
// times (read state, write mask, read state), close.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvan::bench {

// One floor cycle on port per call, switching the given bit on; false when an
// exchange failed. The line settings are staged once, here.
std::function<bool()> makePosixFloorCycle(const std::string& port, std::uint8_t switchedBit);

} // namespace korvan::bench
