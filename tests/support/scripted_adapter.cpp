/*
 * Answers the link's writes from the simulator: the port calls the hook on each successful write,
 * and the hook queues reply bytes for later reads.
 */
#include "support/scripted_adapter.h"

#include "link/protocol.h"
#include "sim/adapter_replies.h"

namespace korvan::core::testing {

ScriptedAdapter::ScriptedAdapter()
{
    auto owned = std::make_unique<ScriptedPort>();
    // Taken before the move; valid while the link keeps the port.
    port = owned.get();
    link = std::make_unique<link::AdapterLink>(std::move(owned));
    port->adapter = [this](ScriptedPort& p, const Bytes& request, std::uint32_t) {
        // Nothing is queued, so with no earlier bytes left the next read times out.
        if (!answersReads && !request.empty() && request[0] == link::CmdReadPins)
            return;
        if (const auto reply = sim::replyTo(request, firmware, mask))
            p.incoming.insert(p.incoming.end(), reply->begin(), reply->end());
    };
}

std::vector<Bytes> ScriptedAdapter::frames() const
{
    std::vector<Bytes> sent;
    for (const auto& write : port->writes)
        sent.push_back(write.bytes);
    return sent;
}

} // namespace korvan::core::testing
