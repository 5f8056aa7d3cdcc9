#include "link/adapter_link.h"

#include <algorithm>
#include <thread>

namespace korvan::link {
namespace {

using Clock = std::chrono::steady_clock;

// Short, since a waiting open competes with programs that try the port the
// moment they start: at 20 ms, six writers and eight readers of korvanctl in
// loops saw one run in five give up after 300 ms, at 5 ms one in ten.
constexpr std::chrono::milliseconds BusyRetryPause { 5 };

Opened resultOnly(ResultCode result) { return { result, 0, std::nullopt }; }

constexpr LineSettings adapterLine(std::uint32_t bitsPerSecond)
{
    return {
        .bitsPerSecond = bitsPerSecond,
        .dataBits = 8,
        .parity = Parity::None,
        .stopBits = StopBits::One,
        .flowControl = FlowControl::None,
        .dtrOn = false,
        .rtsOn = false,
    };
}

} // namespace

AdapterLink::AdapterLink(std::unique_ptr<SerialPort> port)
    : port_(std::move(port))
{
}

Opened AdapterLink::open(const std::string& portName, Identify identify)
{
    portFailure_ = {};
    port_->close();
    if (!openWaitingWhileBusy(portName))
        return resultOnly(failOpen());
    if (!setUp())
        return resultOnly(failAfterOpen());
    if (identify == Identify::No)
        return resultOnly(ResultCode::LinkOk);
    return this->identify();
}

// Another program's hold on a port is usually a matter of milliseconds (one
// exchange of korvanctl or the desk), so an open refused as "in use" is
// tried again until the patience runs out; any other refusal is final.
bool AdapterLink::openWaitingWhileBusy(const std::string& portName)
{
    const auto giveUp = Clock::now() + busyPatience_;
    for (;;) {
        if (port_->open(portName))
            return true;
        if (port_->lastFailure().error != PortError::InUse || Clock::now() + BusyRetryPause > giveUp)
            return false;
        std::this_thread::sleep_for(BusyRetryPause);
    }
}

bool AdapterLink::setUp()
{
    if (!port_->purge() || !port_->setLine(adapterLine(NormalBaud)))
        return false;
    // Drops whatever arrived before the new settings took hold.
    if (!port_->purge())
        return false;
    waits_ = { .read = ReadWait, .writePerByte = WriteWaitPerByte };
    return port_->setWaits(waits_);
}

// A port left open after a failed step would stay locked against every later
// open, this program's included, so the link lets go of it itself.
ResultCode AdapterLink::failOpen()
{
    portFailure_ = port_->lastFailure();
    if (portFailure_.error == PortError::InUse) {
        portFailure_.waited = busyPatience_;
        portFailure_.holder = port_->holderOfPort();
    }
    port_->close();
    return ResultCode::LinkPortError;
}

// The port did open: a setting it refuses makes it unusable as the adapter's
// port, but a device that hangs up or fails now is the adapter gone.
ResultCode AdapterLink::failAfterOpen()
{
    portFailure_ = port_->lastFailure();
    port_->close();
    return portFailure_.error == PortError::Unsupported ? ResultCode::LinkPortError : ResultCode::LinkNoAnswer;
}

Opened AdapterLink::identify()
{
    static constexpr std::array<std::uint8_t, IdentifyPayloadLength> identifyPayload {};
    const Frame request(CmdIdentify, identifyPayload);
    const auto identifies
        = [](const std::optional<Frame>& reply) { return reply && reply->payload().size() == IdentifyReplyLength; };

    std::optional<Frame> reply = exchange(request);
    if (!identifies(reply)) {
        if (portFailed())
            return resultOnly(ResultCode::LinkNoAnswer);
        if (!applySpeed(FallbackBaud))
            return resultOnly(failAfterOpen());
        reply = exchange(request);
        if (!portFailed() && !applySpeed(NormalBaud))
            return resultOnly(failAfterOpen());
        if (!identifies(reply))
            return resultOnly(ResultCode::LinkNoAnswer);
    }
    const std::span<const std::uint8_t> word = reply->payload();
    const auto firmware = static_cast<std::uint16_t>(word[1] << 8 | word[2]);
    return { ResultCode::LinkOk, firmware, exchange(Frame(CmdReadPins)) };
}

bool AdapterLink::applySpeed(std::uint32_t baud) { return port_->setLine(adapterLine(baud)); }

bool AdapterLink::portFailed() { return portFailure_.error != PortError::None; }

void AdapterLink::close() { port_->close(); }

std::optional<Frame> AdapterLink::exchange(const Frame& request)
{
    const std::span<const std::uint8_t> wire = request.wire();
    std::size_t written = 0;
    const bool wroteAll = port_->write(wire, written) && written == wire.size();
    // A device gone sends no reply; a write that merely ran out of time may still get one.
    if (!wroteAll && port_->lastFailure().error == PortError::Disconnected)
        portFailure_ = port_->lastFailure();

    const auto deadline = Clock::now() + ExchangeDeadline;
    for (int attempt = 0; attempt < ReadAttempts && !portFailed(); ++attempt) {
        std::optional<Frame> reply = readFrame(deadline);
        if (reply && reply->command() == request.command())
            return reply;
    }
    return std::nullopt;
}

std::optional<Frame> AdapterLink::readFrame(Clock::time_point deadline)
{
    std::array<std::uint8_t, MaxFrameLength> frame;
    const auto readInto = [this, deadline](std::uint8_t& place) {
        if (stop_.stop_requested() || !readTimeoutWithin(deadline))
            return false;
        std::size_t count = 0;
        if (port_->readByte(place, count))
            return count == 1;
        portFailure_ = port_->lastFailure();
        return false;
    };
    if (!readInto(frame[0]) || !readInto(frame[1]))
        return std::nullopt;
    const std::size_t payloadLength = frame[1];
    for (std::size_t i = 0; i < payloadLength; ++i) {
        if (!readInto(frame[FrameHeadLength + i]))
            return std::nullopt;
    }
    return Frame(frame[0], std::span(frame).subspan(FrameHeadLength, payloadLength));
}

// Each read waits ReadWait, or what is left of the exchange when that is
// less; false once nothing is left. The waits are set only when they change,
// which on most reads they do not.
bool AdapterLink::readTimeoutWithin(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds::zero())
        return false;
    const std::chrono::milliseconds wait = std::min(left, ReadWait);
    if (waits_.read == wait)
        return true;
    waits_.read = wait;
    if (port_->setWaits(waits_))
        return true;
    portFailure_ = port_->lastFailure();
    return false;
}

} // namespace korvan::link
