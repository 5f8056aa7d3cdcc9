// What a switch through korvan-serve costs, beside the same switch made in
// this process.
//
// Both make the service's cycle on one simulated adapter: open the port,
// identify, read the line state, write, read back, close. In process that is
// the core called directly, as korvanctl does; through the service it is a
// POST on one kept-alive HTTP connection to a service on loopback, which
// adds the request's parsing and routing, the look-up of the adapter among
// the system's devices, the hop to the adapter's queue and back, and the
// answer's JSON. Both alternate one line on and off; repetitions are many,
// short and interleaved, and the medians are compared.
#include "core/adapter_lines.h"
#include "core/identification.h"
#include "core/switch_cycle.h"
#include "floor_benchmark.h"
#include "served_desk.h"
#include "sim/simulated_adapter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace korvan;

constexpr std::uint8_t SwitchedBit = 0x08;
constexpr std::string_view SwitchedLine = "pin1";

void servedSwitch(benchmark::State& state, std::uint16_t servicePort, const std::string& id)
{
    bench::DeskClient client(servicePort);
    bool on = true;
    for (auto _ : state) {
        const bench::DeskClient::Answer answer = client.switchLine(id, SwitchedLine, on);
        if (bench::reportedLine(answer, SwitchedLine) != on) {
            state.SkipWithError("the switch through the service failed");
            break;
        }
        on = !on;
    }
}

void inProcessSwitch(benchmark::State& state, const std::string& port)
{
    link::AdapterLink adapterLink;
    bool on = true;
    for (auto _ : state) {
        const core::IdentifiedSwitch done = core::identifyAndSwitch(
            adapterLink,
            [&](link::AdapterLink& link, core::AfterProbe after) { return core::identifyOnPort(port, link, after); },
            on ? core::LineSwitch::connect(SwitchedBit) : core::LineSwitch::open(SwitchedBit));
        const std::optional<std::uint8_t> after = done.outcome ? done.outcome->after : std::nullopt;
        if (!after || ((*after & SwitchedBit) != 0) != on) {
            state.SkipWithError("the switch in process failed");
            break;
        }
        on = !on;
    }
}

// The ratio for one simulated adapter, or nothing when a side failed.
std::optional<double> ratioWith(const sim::AdapterBehaviour& behaviour)
{
    const sim::SimulatedAdapter adapter(behaviour);
    const bench::ServedDesk desk({ adapter.slavePath() });
    const std::string id = bench::ServedDesk::idOf(adapter.slavePath());
    return bench::medianRatio(
        "served_switch", [&](benchmark::State& state) { servedSwitch(state, desk.port(), id); }, "in_process_switch",
        [&](benchmark::State& state) { inProcessSwitch(state, adapter.slavePath()); });
}

void print(const char* name, const std::optional<double>& ratio)
{
    if (ratio)
        std::printf("%s: %.2f\n", name, *ratio);
    else
        std::printf("%s: unavailable\n", name);
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::initialiseInterleaved(argc, argv))
        return 1;
    // The simulator answers at once, so this ratio is the service's own cost
    // against a cycle far quicker than any adapter's.
    const std::optional<double> instant = ratioWith({ .firmware = 0x2000, .mask = 0x00 });
    print("serve_vs_inprocess", instant);
    // The same with replies paced as through a USB serial chip: 25 us before
    // each reply byte makes a cycle (44 reply bytes) of about 1.1 ms, still
    // quicker than the millisecond USB frames of a real adapter's exchanges.
    const std::optional<double> paced
        = ratioWith({ .firmware = 0x2000, .mask = 0x00, .byteDelay = std::chrono::microseconds(25) });
    print("serve_vs_inprocess_paced", paced);
    return instant && paced ? 0 : 1;
}
