#include "link/adapter_link.h"

#include <algorithm>

namespace korvan::link {
namespace {

// The head of the buffer the reader clears before each attempt. Callers clear
// all of ReplyBuf before an exchange; this keeps the attempts within one
// exchange apart, over more than the longest reply the adapter gives, so no
// byte of an earlier attempt's frame is left where a caller looks. Bytes
// beyond it keep what a long foreign frame left there.
constexpr std::size_t ClearedReplyHead = 18;
static_assert(ClearedReplyHead >= FrameHeadLength + IdentifyReplyLength);

} // namespace

AdapterLink::AdapterLink(std::unique_ptr<SerialPort> port)
    : ComHandle(std::move(port))
{
}

ResultCode AdapterLink::OpenCOMP(const std::string& portName, Identify identify)
{
    portFailure_ = {};
    if (!openSequence(portName))
        return failOpen();
    if (identify == Identify::No)
        return ResultCode::LinkOk;
    return this->identify();
}

bool AdapterLink::openSequence(const std::string& portName)
{
    ComHandle->close();
    if (!ComHandle->open(portName))
        return false;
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
    ComHandle->close();
    return ResultCode::LinkPortError;
}

ResultCode AdapterLink::identify()
{
    static constexpr std::array<std::uint8_t, IdentifyPayloadLength> identifyPayload {};
    FirmwareVersion = 0;

    ReplyBuf.fill(0);
    WriteBUFCAN(CmdIdentify, IdentifyPayloadLength, identifyPayload);
    if (!identifyReplyIn()) {
        if (!applySpeed(FallbackBaud))
            return failOpen();
        ReplyBuf.fill(0);
        WriteBUFCAN(CmdIdentify, IdentifyPayloadLength, identifyPayload);
        if (!applySpeed(NormalBaud))
            return failOpen();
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

    for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
        std::size_t frameLength = 0;
        ReadBUFCANASQ(ReplyBuf, frameLength);
        if (ReplyBuf[0] == command && frameLength > 1)
            return wroteAll;
    }
    // What is left of a reply cut short must not pass for one.
    ReplyBuf.fill(0);
    return false;
}

bool AdapterLink::ReadBUFCANASQ(std::span<std::uint8_t> buffer, std::size_t& frameLength)
{
    frameLength = 0;
    std::fill_n(buffer.begin(), ClearedReplyHead, std::uint8_t { 0 });

    PortTimeouts.ReadTotalTimeoutConstant = ReadTimeoutMs;
    if (!ComHandle->setTimeouts(PortTimeouts))
        return false;

    const auto readInto = [this](std::uint8_t& place) {
        std::size_t count = 0;
        return ComHandle->readByte(place, count) && count == 1;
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

} // namespace korvan::link
