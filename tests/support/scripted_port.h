// A SerialPort whose every call is recorded and whose failures are scripted,
// for what a pseudo-terminal cannot show or time reliably: a driver refusing a
// setting, a short write, a reply whose head lands in the last read attempt.
// Reads come from a queue; a Silence entry or an empty queue is a read
// time-out, at once.
#pragma once

#include "link/serial_port.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvan::link::testing {

struct WrittenFrame {
    std::uint32_t baud;
    std::vector<std::uint8_t> bytes;
};

class ScriptedPort final : public SerialPort {
public:
    // Calls by name, in order, e.g. "open", "purge", "setLine".
    std::vector<std::string> calls;
    std::vector<WrittenFrame> writes;
    static constexpr int Silence = -1;
    std::deque<int> incoming;
    // Fail the nth call (1-based) of a name, as failsAs.
    std::map<std::string, int> failAt;
    PortError failsAs = PortError::Unsupported;
    std::size_t shortWriteBy = 0;
    // Opens refused as "in use" before the port opens, as while another program holds it.
    int opensRefusedAsBusy = 0;
    // Plays the adapter: sees each request and the speed it went out at.
    std::function<void(ScriptedPort&, const std::vector<std::uint8_t>&, std::uint32_t baud)> adapter;

    // The line as set last; at first, one a terminal program might leave behind.
    LineSettings line { .bitsPerSecond = 9600,
                        .dataBits = 7,
                        .parity = Parity::Even,
                        .stopBits = StopBits::Two,
                        .flowControl = FlowControl::XonXoff,
                        .dtrOn = true,
                        .rtsOn = true };
    PortWaits waits {};
    std::size_t reads = 0;
    // The name the port was last opened by.
    std::string openedAs;

    void reply(std::initializer_list<std::uint8_t> bytes)
    {
        incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    }
    // Lets the next reads run out, as a slow adapter would.
    void silence(int reads) { incoming.insert(incoming.end(), reads, Silence); }

    bool open(const std::string& name) override
    {
        openedAs = name;
        if (opensRefusedAsBusy > 0) {
            --opensRefusedAsBusy;
            calls.push_back("open");
            failure = { PortError::InUse, "scripted: port in use" };
            return false;
        }
        return step("open") && (open_ = true);
    }
    bool isOpen() const override { return open_; }
    void close() override
    {
        if (open_)
            calls.push_back("close");
        open_ = false;
    }
    bool purge() override { return step("purge"); }
    bool setLine(const LineSettings& l) override
    {
        if (!step("setLine"))
            return false;
        line = l;
        return true;
    }
    bool setWaits(const PortWaits& w) override
    {
        waits = w;
        return step("setWaits");
    }
    bool write(std::span<const std::uint8_t> bytes, std::size_t& written) override
    {
        written = 0;
        std::vector<std::uint8_t> frame(bytes.begin(), bytes.end());
        writes.push_back({ line.bitsPerSecond, frame });
        if (!step("write"))
            return false;
        written = bytes.size() - std::min(shortWriteBy, bytes.size());
        if (adapter)
            adapter(*this, frame, line.bitsPerSecond);
        return true;
    }
    bool readByte(std::uint8_t& byte, std::size_t& count) override
    {
        ++reads;
        count = 0;
        if (!open_)
            return false;
        if (incoming.empty())
            return true;
        const int next = incoming.front();
        incoming.pop_front();
        if (next != Silence) {
            byte = static_cast<std::uint8_t>(next);
            count = 1;
        }
        return true;
    }
    const PortFailure& lastFailure() const override { return failure; }

    PortFailure failure {};

private:
    bool step(const std::string& name)
    {
        calls.push_back(name);
        const int nth = ++counts_[name];
        const auto it = failAt.find(name);
        if (it != failAt.end() && it->second == nth) {
            failure = { failsAs, "scripted failure of " + name };
            return false;
        }
        return true;
    }

    bool open_ = false;
    std::map<std::string, int> counts_;
};

} // namespace korvan::link::testing
