// A stand-in for the adapter, for tests and for running the desk without hardware.
//
// The simulator opens a pseudo-terminal and answers on its master side as the
// adapter answers on its USB serial line; the program under test opens the
// slave path like any serial port. A thread of its own reads requests, checks
// the speed the slave was set to when each whole frame has arrived, and
// answers only at the speeds it listens at. Tests can make the next reply
// misbehave and can look at the frames received: the last keptFrames of them
// are kept in memory, so a simulator left running for days stays small; the
// log file, when asked for, has them all. The korvan-sim program keeps none,
// since nothing outside its process can ask for them: its memory stays flat.
#pragma once

#include "link/protocol.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvan::sim {

inline constexpr std::size_t KeptFrames = 4096;

struct AdapterBehaviour {
    std::uint16_t firmware = 0x2000;
    // Pin mask at start; write pins changes it.
    std::uint8_t mask = 0x00;
    // Speeds (bit/s) the adapter answers at; empty makes it silent.
    std::vector<std::uint32_t> speeds { link::NormalBaud, link::FallbackBaud };
    // Pause before each byte of every reply.
    std::chrono::microseconds byteDelay { 0 };
    // Answer at whatever speed the slave is set to, `speeds` notwithstanding:
    // for programs whose serial layer cannot set a pty to the adapter's speed
    // (wine sets 38,400 bit/s when asked for 833,333).
    bool anySpeed = false;
    // How many of the latest frames received frames() returns.
    std::size_t keptFrames = KeptFrames;
};

struct SimulatorFiles {
    // A symlink made to the slave. A symlink already there is replaced;
    // anything else there is refused. Removed at the end while it is still
    // the simulator's own.
    std::filesystem::path link {};
    // One line per frame received: seconds since start, speed, bytes in hex.
    std::filesystem::path log {};
};

struct ReceivedFrame {
    std::chrono::steady_clock::time_point time;
    // Speed the slave was set to when the frame was complete; 0 if unreadable.
    std::uint32_t speed = 0;
    std::vector<std::uint8_t> bytes;
};

class SimulatedAdapter {
public:
    // Throws std::system_error (or std::filesystem::filesystem_error for the
    // link) when the pseudo-terminal or a file cannot be set up.
    explicit SimulatedAdapter(AdapterBehaviour behaviour = {}, SimulatorFiles files = {});
    ~SimulatedAdapter();

    SimulatedAdapter(const SimulatedAdapter&) = delete;
    SimulatedAdapter& operator=(const SimulatedAdapter&) = delete;

    // The path the program opens, e.g. /dev/pts/3.
    const std::string& slavePath() const;

    std::uint8_t mask() const;
    // The last keptFrames frames received, oldest first.
    std::vector<ReceivedFrame> frames() const;
    // Whether at least `count` frames in all have been received within `timeout`.
    bool waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;

    // Each of these shapes the next reply actually sent, then lapses. They
    // can be combined; vanishing takes precedence over cutting.
    //
    // Send only the reply's command and length bytes.
    void cutNextReply();
    // Send a whole frame of another command (0x42 with no payload) first.
    void sendForeignFrameBeforeNextReply();
    // Pause `perByte` before each byte, instead of the behaviour's byteDelay.
    void slowNextReply(std::chrono::microseconds perByte);
    // Send the reply's command and length bytes, then close the pseudo-terminal
    // so the program's side hangs up. The simulator answers nothing after that.
    void vanishDuringNextReply();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace korvan::sim
