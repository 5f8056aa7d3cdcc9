// A bare client for the slave side of the simulator: raw mode, any speed set
// with termios2, byte-level reads with a deadline. Its own file because the
// kernel's termios2 header clashes with <termios.h>.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace korvan::sim::testing {

class RawPort {
public:
    RawPort(const std::string& path, std::uint32_t speed);
    ~RawPort();
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    void setSpeed(std::uint32_t speed);
    void send(const std::vector<std::uint8_t>& bytes);
    // Bytes read until `count` have arrived or `timeout` has passed.
    std::vector<std::uint8_t> receive(std::size_t count, std::chrono::milliseconds timeout);
    // Whether the line hangs up within `timeout`: POLLHUP, or a read giving 0 or EIO.
    bool hangsUp(std::chrono::milliseconds timeout);

private:
    int fd_;
};

} // namespace korvan::sim::testing
