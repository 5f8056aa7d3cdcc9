// The link's reply reader over a scripted port whose bytes come from the
// fuzzer: section 0 is what the port hands over (an 0xfe byte there is a read
// that times out), section 1 the command and length of a request. Identify,
// then one exchange. Promises: a reply returned is one whole frame with the
// request's code; the request goes out as its head and its payload.
#include "link/adapter_link.h"
#include "fuzz_input.h"
#include "support/scripted_port.h"

#include <algorithm>

using korvan::fuzz::require;
using korvan::link::AdapterLink;
using korvan::link::testing::ScriptedPort;

namespace {

constexpr std::uint8_t SilenceByte = 0xfe;

void checkExchange(const std::optional<korvan::link::Frame>& reply, std::uint8_t command)
{
    if (!reply)
        return;
    require(reply->command() == command, "a reply found has the request's code");
    require(reply->wire().size() == 2u + reply->payload().size(), "a reply is its head and its payload");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const korvan::fuzz::Sections input(data, size);
    auto port = std::make_unique<ScriptedPort>();
    ScriptedPort& scripted = *port;
    for (const char c : input.section(0)) {
        const auto byte = static_cast<std::uint8_t>(c);
        scripted.incoming.push_back(byte == SilenceByte ? ScriptedPort::Silence : byte);
    }
    const std::string_view request = input.section(1);
    const std::uint8_t command = request.size() > 0 ? static_cast<std::uint8_t>(request[0]) : 0x5D;
    const std::uint8_t length = request.size() > 1 ? static_cast<std::uint8_t>(request[1]) : 0;

    AdapterLink link(std::move(port));
    const korvan::link::ResultCode opened = link.open("fuzzed", korvan::link::Identify::Yes).result;
    require(opened == korvan::link::ResultCode::LinkOk || opened == korvan::link::ResultCode::LinkNoAnswer,
            "a scripted port that never fails opens or stays silent");

    const std::vector<std::uint8_t> payload(length, 0xA5);
    checkExchange(link.exchange(korvan::link::Frame(command, payload)), command);
    require(scripted.writes.back().bytes.size() == 2u + length, "a request is its head and its payload");
    link.close();
    require(!scripted.isOpen(), "the port is closed after the cycle");
    return 0;
}
