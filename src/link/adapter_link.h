// The adapter link: the one piece of the program that talks to the adapter.
//
// The port is never held between uses. Each use is one cycle: OpenCOMP (which
// may identify the adapter), any number of request/reply exchanges, CloseCOMP.
// An open that finds the port in use by another program tries again every
// 5 ms for the link's busy patience (300 ms unless set otherwise), so every
// caller waits for a busy port by the same rule. An exchange writes one
// request frame and makes up to six attempts to read a whole reply frame with
// the same command code; each read waits at most 100 ms, and the whole
// exchange at most the six attempts' 600 ms whatever the line sends, so a
// device that trickles bytes costs no more than a silent one and nothing ever
// waits without bound. Callers judge a reply by the first bytes of ReplyBuf;
// an exchange that found no whole matching frame leaves ReplyBuf all zero, so
// a reply cut short is never taken for an answer. Once the port has opened, a
// device that hangs up or fails is the adapter gone, not a port that would
// not open.
#pragma once

#include "link/protocol.h"
#include "link/result_code.h"
#include "link/serial_port.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>

namespace korvan::link {

inline constexpr std::size_t ReplyBufSize = 4096;
inline constexpr int ReadAttempts = 6;
inline constexpr std::uint32_t ReadTimeoutMs = 100;
inline constexpr std::chrono::milliseconds ExchangeDeadline { ReadAttempts * ReadTimeoutMs };
// How long an open that finds the port in use is tried again, unless set.
inline constexpr std::chrono::milliseconds BusyPortPatience { 300 };
inline constexpr std::size_t InputQueueSize = 4096;
inline constexpr std::size_t OutputQueueSize = 300;

using ReplyBuffer = std::array<std::uint8_t, ReplyBufSize>;

class AdapterLink {
public:
    explicit AdapterLink(std::unique_ptr<SerialPort> port = makeSystemSerialPort());

    // Opens and configures the port at NormalBaud; with Identify::Yes also
    // identifies the adapter (FirmwareVersion) and reads its line state into
    // ReplyBuf. LinkOk; LinkPortError when the port would not open or refused
    // a setting (the port is then closed again); LinkNoAnswer when the
    // adapter did not answer, or the device failed after the open.
    [[nodiscard]] ResultCode OpenCOMP(const std::string& portName, Identify identify);
    // Closes an open port; safe after any result of OpenCOMP. Always 0.
    int CloseCOMP();
    // One exchange: true when the whole request went out and a whole reply
    // with the same code was read into ReplyBuf.
    bool WriteBUFCAN(std::uint8_t command, std::uint8_t length, std::span<const std::uint8_t> payload);
    // Reads one reply frame into buffer (at least MaxFrameLength bytes),
    // within one exchange's deadline.
    bool ReadBUFCANASQ(std::span<std::uint8_t> buffer, std::size_t& frameLength);

    // Why the port failed last since OpenCOMP, in the system's words: the
    // open (LinkPortError), or the device during set-up or an exchange. Empty
    // (PortError::None) when it never failed. A port still in use when the
    // patience ran out says how long was waited and, where the system tells,
    // who holds it.
    const PortFailure& portFailure() const { return portFailure_; }

    // How long OpenCOMP waits for a port another program holds.
    void setBusyPatience(std::chrono::milliseconds patience) { busyPatience_ = patience; }
    std::chrono::milliseconds busyPatience() const { return busyPatience_; }
    // Once stop is requested, every exchange ends at its next read, as if
    // unanswered: for a probe whose result nobody will need.
    void setStopToken(std::stop_token stop) { stop_ = std::move(stop); }

    ReplyBuffer ReplyBuf {};
    std::uint16_t FirmwareVersion = 0;

private:
    [[nodiscard]] bool openWaitingWhileBusy(const std::string& portName);
    [[nodiscard]] bool setUp();
    [[nodiscard]] ResultCode identify();
    bool identifyReplyIn() const;
    [[nodiscard]] bool applySpeed(std::uint32_t baud);
    ResultCode failOpen();
    ResultCode failAfterOpen();
    bool readFrame(std::span<std::uint8_t> buffer, std::size_t& frameLength,
                   std::chrono::steady_clock::time_point deadline);
    bool readTimeoutWithin(std::chrono::steady_clock::time_point deadline);
    bool portFailed();

    std::unique_ptr<SerialPort> ComHandle;
    SerialSettings PortSettings {};
    SerialTimeouts PortTimeouts {};
    PortFailure portFailure_ {};
    std::chrono::milliseconds busyPatience_ = BusyPortPatience;
    std::stop_token stop_;
};

} // namespace korvan::link
