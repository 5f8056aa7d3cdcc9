// An adapter played on a ScriptedPort: answers identify, read and write pins
// from a mask that a test may also change "from another program".
#pragma once

#include "../link/scripted_port.h"

#include "link/adapter_link.h"

#include <memory>

namespace korvan::core::testing {

using link::testing::ScriptedPort;
using Bytes = std::vector<std::uint8_t>;

// The handler set in the constructor captures this, so an instance has to stay where it was built
// for as long as its port is used.
struct ScriptedAdapter {
    ScriptedAdapter()
    {
        auto owned = std::make_unique<ScriptedPort>();
        // The raw pointer is taken before ownership moves into the link; port is valid only while
        // link lives.
        port = owned.get();
        link = std::make_unique<link::AdapterLink>(std::move(owned));
        port->adapter = [this](ScriptedPort& p, const Bytes& request, std::uint32_t) {
            if (request[0] == link::CmdIdentify) {
                // The firmware goes out high byte first: 0x2000 is sent as 0x20, 0x00.
                p.reply({ link::CmdIdentify, 3, 0, std::uint8_t(firmware >> 8), std::uint8_t(firmware) });
            } else if (request[0] == link::CmdWritePins) {
                // The new mask follows the command and length bytes, so { 0x5E, 1, 0xC5 } sets
                // 0xC5, which later reads report.
                mask = request[2];
                p.reply({ link::CmdWritePins, 1, mask });
            } else if (request[0] == link::CmdReadPins && answersReads) {
                p.reply({ link::CmdReadPins, 1, mask });
            }
        };
    }

    // Gives the bytes of each write in the order sent, answered or not.
    std::vector<Bytes> frames() const
    {
        std::vector<Bytes> sent;
        for (const auto& write : port->writes)
            sent.push_back(write.bytes);
        return sent;
    }

    std::uint16_t firmware = 0x2000;
    std::uint8_t mask = 0;
    // When false, reads go unanswered while identify and write still get replies.
    bool answersReads = true;
    ScriptedPort* port;
    std::unique_ptr<link::AdapterLink> link;
};

} // namespace korvan::core::testing
