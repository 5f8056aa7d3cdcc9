// The adapter link: the one piece of the program that talks to the adapter.
//
// The port is never held between uses. Each use is one cycle: open (which may
// identify the adapter), any number of request/reply exchanges, close. The
// open sets the whole line the adapter wants: 8 data bits, no parity, one
// stop bit, no flow control, DTR and RTS off, at NormalBaud (FallbackBaud
// only for the second identify request).
// An open that finds the port in use by another program tries again every
// 5 ms for the link's busy patience (300 ms unless set otherwise), so every
// caller waits for a busy port by the same rule. An exchange writes one
// request frame and makes up to six attempts to read a whole reply frame with
// the same command code; each read waits at most 100 ms, and the whole
// exchange at most the six attempts' 600 ms whatever the line sends, so a
// device that trickles bytes costs no more than a silent one and nothing ever
// waits without bound. An exchange returns the whole reply frame with the
// request's command code, or nothing, so a reply cut short is never taken
// for an answer; what the link learns travels only in its return values.
// Once the port has opened, a
// device that hangs up or fails is the adapter gone, not a port that would
// not open.
#pragma once

#include "link/frame.h"
#include "link/protocol.h"
#include "link/result_code.h"
#include "link/serial_port.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace korvan::link {

inline constexpr int ReadAttempts = 6;
inline constexpr std::chrono::milliseconds ReadWait { 100 };
inline constexpr std::chrono::milliseconds ExchangeDeadline { ReadAttempts * ReadWait };
// A byte takes 12 us at NormalBaud, so only a stalled driver comes near this.
inline constexpr std::chrono::milliseconds WriteWaitPerByte { 5 };
// How long an open that finds the port in use is tried again, unless set.
inline constexpr std::chrono::milliseconds BusyPortPatience { 300 };

// What opening came to; after an identification, what the adapter said.
struct Opened {
    ResultCode result = ResultCode::LinkPortError;
    std::uint16_t firmware = 0;          // the identify reply's word; 0 without one
    std::optional<Frame> lineStateReply; // the reply to the status request identification ends with
};

class AdapterLink {
public:
    explicit AdapterLink(std::unique_ptr<SerialPort> port = makeSystemSerialPort());

    // Opens and configures the port at NormalBaud; with Identify::Yes also
    // identifies the adapter and asks for its line state. LinkOk;
    // LinkPortError when the port would not open or refused a setting (the
    // port is then closed again); LinkNoAnswer when the adapter did not
    // answer, or the device failed after the open.
    [[nodiscard]] Opened open(const std::string& portName, Identify identify);
    // Closes an open port; safe after any result of open.
    void close();
    // One exchange: the whole reply with the request's command code, or
    // nothing. A request that did not go out whole may still be answered.
    [[nodiscard]] std::optional<Frame> exchange(const Frame& request);

    // Why the port failed last since open, in the system's words: the
    // open (LinkPortError), or the device during set-up or an exchange. Empty
    // (PortError::None) when it never failed. A port still in use when the
    // patience ran out says how long was waited and, where the system tells,
    // who holds it.
    const PortFailure& portFailure() const { return portFailure_; }

    // How long open waits for a port another program holds.
    void setBusyPatience(std::chrono::milliseconds patience) { busyPatience_ = patience; }
    std::chrono::milliseconds busyPatience() const { return busyPatience_; }
    // Once stop is requested, every exchange ends at its next read, as if
    // unanswered: for a probe whose result nobody will need.
    void setStopToken(std::stop_token stop) { stop_ = std::move(stop); }

private:
    [[nodiscard]] bool openWaitingWhileBusy(const std::string& portName);
    [[nodiscard]] bool setUp();
    [[nodiscard]] Opened identify();
    [[nodiscard]] bool applySpeed(std::uint32_t baud);
    ResultCode failOpen();
    ResultCode failAfterOpen();
    std::optional<Frame> readFrame(std::chrono::steady_clock::time_point deadline);
    bool readTimeoutWithin(std::chrono::steady_clock::time_point deadline);
    bool portFailed();

    std::unique_ptr<SerialPort> port_;
    PortWaits waits_ {};
    PortFailure portFailure_ {};
    std::chrono::milliseconds busyPatience_ = BusyPortPatience;
    std::stop_token stop_;
};

} // namespace korvan::link
