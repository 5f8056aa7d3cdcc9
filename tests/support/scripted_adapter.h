// An adapter played on a ScriptedPort by the simulator's own replies
// (sim/adapter_replies.h), so that the scripted adapter and korvan-sim never
// disagree on what the adapter answers. Its firmware word and mask are plain
// fields: a test may change the mask "from another program" between
// exchanges, or have reads of the line state go unanswered.
#pragma once

#include "support/scripted_port.h"

#include "link/adapter_link.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvan::core::testing {

using link::testing::ScriptedPort;
using Bytes = std::vector<std::uint8_t>;

struct ScriptedAdapter {
    ScriptedAdapter();
    // The port's reply hook refers to this adapter, which therefore stays put.
    ScriptedAdapter(const ScriptedAdapter&) = delete;
    ScriptedAdapter& operator=(const ScriptedAdapter&) = delete;

    // Every frame written, in order.
    std::vector<Bytes> frames() const;

    std::uint16_t firmware = 0x2000;
    std::uint8_t mask = 0;
    bool answersReads = true;
    ScriptedPort* port;
    std::unique_ptr<link::AdapterLink> link;
};

} // namespace korvan::core::testing
