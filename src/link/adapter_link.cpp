#include "link/adapter_link.h"

#include <algorithm>
#include <thread>

namespace korvan::link {
namespace {

// The head of the buffer the reader clears before each attempt. Callers clear
// all of ReplyBuf before an exchange; this keeps the attempts within one
// exchange apart, over more than the longest reply the adapter gives, so no
// byte of an earlier attempt's frame is left where a caller looks. Bytes
// beyond it keep what a long foreign frame left there.
constexpr std::size_t ClearedReplyHead = 18;
static_assert(ClearedReplyHead >= FrameHeadLength + IdentifyReplyLength);

using Clock = std::chrono::steady_clock;

// Short, since a waiting open competes with programs that try the port the
// moment they start: at 20 ms, six writers and eight readers of korvanctl in
// loops saw one run in five give up after 300 ms, at 5 ms one in ten.
constexpr std::chrono::milliseconds BusyRetryPause { 5 };

} // namespace

AdapterLink::AdapterLink(std::unique_ptr<SerialPort> port)
    : ComHandle(std::move(port))
{
}

ResultCode AdapterLink::OpenCOMP(const std::string& portName, Identify identify)
{
    portFailure_ = {};
    ComHandle->close();
    if (!openWaitingWhileBusy(portName))
        return failOpen();
    if (!setUp())
        return failAfterOpen();
    if (identify == Identify::No)
        return ResultCode::LinkOk;
    return this->identify();
}

// Another program's hold on a port is usually a matter of milliseconds (one
// exchange of korvanctl or the desk), so an open refused as "in use" is
// tried again until the patience runs out; any other refusal is final.
bool AdapterLink::openWaitingWhileBusy(const std::string& portName)
{
    const auto giveUp = Clock::now() + busyPatience_;
    for (;;) {
        if (ComHandle->open(portName))
            return true;
        if (ComHandle->lastFailure().error != PortError::InUse || Clock::now() + BusyRetryPause > giveUp)
            return false;
        std::this_thread::sleep_for(BusyRetryPause);
    }
}

bool AdapterLink::setUp()
{
    if (!ComHandle->purge() || !ComHandle->clearEventMask()
        || !ComHandle->setQueueSizes(InputQueueSize, OutputQueueSize) || !ComHandle->getSettings(PortSettings))
        return false;
    PortSettings.ByteSize = 8;
    PortSettings.Parity = NoParity;
    PortSettings.StopBits = OneStopBit;
    PortSettings.BaudRate = NormalBaud;
    PortSettings.Flags = LineFlag::Binary;
    if (!ComHandle->setSettings(PortSettings))
        return false;
    // Drops whatever arrived before the new settings took hold.
    if (!ComHandle->purge())
        return false;
    PortTimeouts = {
        .ReadIntervalTimeout = MaxTimeout,
        .ReadTotalTimeoutMultiplier = MaxTimeout,
        .ReadTotalTimeoutConstant = ReadTimeoutMs,
        .WriteTotalTimeoutMultiplier = 5,
        .WriteTotalTimeoutConstant = 0,
    };
    return ComHandle->setTimeouts(PortTimeouts);
}

// A port left open after a failed step would stay locked against every later
// open, this program's included, so the link lets go of it itself.
ResultCode AdapterLink::failOpen()
{
    portFailure_ = ComHandle->lastFailure();
    if (portFailure_.error == PortError::InUse) {
        portFailure_.systemText += ", still after waiting " + std::to_string(busyPatience_.count()) + " ms";
        if (const std::string holder = ComHandle->holderOfPort(); !holder.empty())
            portFailure_.systemText += "; held by " + holder;
    }
    ComHandle->close();
    return ResultCode::LinkPortError;
}

// The port did open: a setting it refuses makes it unusable as the adapter's
// port, but a device that hangs up or fails now is the adapter gone.
ResultCode AdapterLink::failAfterOpen()
{
    portFailure_ = ComHandle->lastFailure();
    ComHandle->close();
    return portFailure_.error == PortError::Unsupported ? ResultCode::LinkPortError : ResultCode::LinkNoAnswer;
}

ResultCode AdapterLink::identify()
{
    static constexpr std::array<std::uint8_t, IdentifyPayloadLength> identifyPayload {};
    FirmwareVersion = 0;

    ReplyBuf.fill(0);
    WriteBUFCAN(CmdIdentify, IdentifyPayloadLength, identifyPayload);
    if (!identifyReplyIn()) {
        if (portFailed())
            return ResultCode::LinkNoAnswer;
        if (!applySpeed(FallbackBaud))
            return failAfterOpen();
        ReplyBuf.fill(0);
        WriteBUFCAN(CmdIdentify, IdentifyPayloadLength, identifyPayload);
        if (!portFailed() && !applySpeed(NormalBaud))
            return failAfterOpen();
        if (!identifyReplyIn())
            return ResultCode::LinkNoAnswer;
    }
    FirmwareVersion = static_cast<std::uint16_t>(ReplyBuf[3] << 8 | ReplyBuf[4]);

    ReplyBuf.fill(0);
    WriteBUFCAN(CmdReadPins, 0, {});
    return ResultCode::LinkOk;
}

bool AdapterLink::identifyReplyIn() const { return ReplyBuf[0] == CmdIdentify && ReplyBuf[1] == IdentifyReplyLength; }

bool AdapterLink::applySpeed(std::uint32_t baud)
{
    PortSettings.BaudRate = baud;
    return ComHandle->setSettings(PortSettings);
}

bool AdapterLink::portFailed() { return portFailure_.error != PortError::None; }

int AdapterLink::CloseCOMP()
{
    ComHandle->close();
    return 0;
}

bool AdapterLink::WriteBUFCAN(std::uint8_t command, std::uint8_t length, std::span<const std::uint8_t> payload)
{
    std::array<std::uint8_t, MaxFrameLength> request {};
    request[0] = command;
    request[1] = length;
    const std::size_t payloadLength = std::min<std::size_t>(length, payload.size());
    std::copy_n(payload.begin(), payloadLength, request.begin() + FrameHeadLength);
    const std::size_t requestLength = FrameHeadLength + length;

    std::size_t written = 0;
    const bool wroteAll = ComHandle->write({ request.data(), requestLength }, written) && written == requestLength;
    // A device gone sends no reply; a write that merely ran out of time may still get one.
    if (!wroteAll && ComHandle->lastFailure().error == PortError::Disconnected)
        portFailure_ = ComHandle->lastFailure();

    const auto deadline = Clock::now() + ExchangeDeadline;
    for (int attempt = 0; attempt < ReadAttempts && !portFailed(); ++attempt) {
        std::size_t frameLength = 0;
        readFrame(ReplyBuf, frameLength, deadline);
        if (ReplyBuf[0] == command && frameLength > 1)
            return wroteAll;
    }
    // What is left of a reply cut short must not pass for one.
    ReplyBuf.fill(0);
    return false;
}

bool AdapterLink::ReadBUFCANASQ(std::span<std::uint8_t> buffer, std::size_t& frameLength)
{
    return readFrame(buffer, frameLength, Clock::now() + ExchangeDeadline);
}

bool AdapterLink::readFrame(std::span<std::uint8_t> buffer, std::size_t& frameLength, Clock::time_point deadline)
{
    frameLength = 0;
    std::fill_n(buffer.begin(), ClearedReplyHead, std::uint8_t { 0 });

    const auto readInto = [this, deadline](std::uint8_t& place) {
        if (stop_.stop_requested() || !readTimeoutWithin(deadline))
            return false;
        std::size_t count = 0;
        if (ComHandle->readByte(place, count))
            return count == 1;
        portFailure_ = ComHandle->lastFailure();
        return false;
    };
    if (!readInto(buffer[0]) || !readInto(buffer[1]))
        return false;
    const std::size_t payloadLength = buffer[1];
    for (std::size_t i = 0; i < payloadLength; ++i) {
        if (!readInto(buffer[FrameHeadLength + i]))
            return false;
    }
    frameLength = FrameHeadLength + payloadLength;
    return true;
}

// Each read waits ReadTimeoutMs, or what is left of the exchange when that is
// less; false once nothing is left. The time-outs are set only when they
// change, which on most reads they do not.
bool AdapterLink::readTimeoutWithin(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return false;
    const auto wait = static_cast<std::uint32_t>(std::min<long long>(left, ReadTimeoutMs));
    if (PortTimeouts.ReadTotalTimeoutConstant == wait)
        return true;
    PortTimeouts.ReadTotalTimeoutConstant = wait;
    if (ComHandle->setTimeouts(PortTimeouts))
        return true;
    portFailure_ = ComHandle->lastFailure();
    return false;
}

} // namespace korvan::link
