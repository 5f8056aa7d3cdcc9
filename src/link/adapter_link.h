// The adapter link: the one piece of the program that talks to the adapter.
//
// The port is never held between uses. Each use is one cycle: OpenCOMP (which
// may identify the adapter), any number of request/reply exchanges, CloseCOMP.
// An exchange writes one request frame and makes up to six attempts to read a
// whole reply frame with the same command code; each attempt reads one byte
// per call, each call bounded by 100 ms, so a silent adapter costs 600 ms and
// nothing ever waits without bound. Callers judge a reply by the first bytes
// of ReplyBuf; an exchange that found no whole matching frame leaves ReplyBuf
// all zero, so a reply cut short is never taken for an answer.
#pragma once

#include "link/protocol.h"
#include "link/result_code.h"
#include "link/serial_port.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace korvan::link {

inline constexpr std::size_t ReplyBufSize = 4096;
inline constexpr int ReadAttempts = 6;
inline constexpr std::uint32_t ReadTimeoutMs = 100;
inline constexpr std::size_t InputQueueSize = 4096;
inline constexpr std::size_t OutputQueueSize = 300;

using ReplyBuffer = std::array<std::uint8_t, ReplyBufSize>;

class AdapterLink {
public:
    explicit AdapterLink(std::unique_ptr<SerialPort> port = makeSystemSerialPort());

    // Opens and configures the port at NormalBaud; with Identify::Yes also
    // identifies the adapter (FirmwareVersion) and reads its line state into
    // ReplyBuf. LinkOk, LinkPortError (the port is then closed again) or
    // LinkNoAnswer.
    [[nodiscard]] ResultCode OpenCOMP(const std::string& portName, Identify identify);
    // Closes an open port; safe after any result of OpenCOMP. Always 0.
    int CloseCOMP();
    // One exchange: true when the whole request went out and a whole reply
    // with the same code was read into ReplyBuf.
    bool WriteBUFCAN(std::uint8_t command, std::uint8_t length, std::span<const std::uint8_t> payload);
    // Reads one reply frame into buffer (at least MaxFrameLength bytes).
    bool ReadBUFCANASQ(std::span<std::uint8_t> buffer, std::size_t& frameLength);

    // Why the last OpenCOMP gave LinkPortError, in the system's words.
    const PortFailure& portFailure() const { return portFailure_; }

    ReplyBuffer ReplyBuf {};
    std::uint16_t FirmwareVersion = 0;

private:
    [[nodiscard]] bool openSequence(const std::string& portName);
    [[nodiscard]] ResultCode identify();
    bool identifyReplyIn() const;
    [[nodiscard]] bool applySpeed(std::uint32_t baud);
    ResultCode failOpen();

    std::unique_ptr<SerialPort> ComHandle;
    SerialSettings PortSettings {};
    SerialTimeouts PortTimeouts {};
    PortFailure portFailure_ {};
};

} // namespace korvan::link
