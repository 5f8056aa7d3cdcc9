// Line speeds outside the classic Bnnn table, for POSIX backends.
//
// 833,333 bit/s has no Bnnn constant, so each system sets it its own way
// (Linux: termios2 with BOTHER). That code lives in a per-system file because
// its kernel headers clash with <termios.h>.
#pragma once

#include <cstdint>

namespace korvan::link {

// Sets input and output speed to baud; 0 or an errno value.
int setLineSpeed(int fd, std::uint32_t baud);
// The output speed the driver now holds; 0 or an errno value.
int readLineSpeed(int fd, std::uint32_t& baud);
// Asks the driver to hand received bytes on at once instead of batching them
// (a bridge chip otherwise holds a short reply for up to 16 ms). Best effort.
void requestLowLatency(int fd);

} // namespace korvan::link
