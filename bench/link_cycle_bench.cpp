// What one switching costs through the adapter link, beside the least it could cost.
//
// Both benchmarks talk to one simulated adapter over one pseudo-terminal, so
// both pay the same kernel path and the same two wake-ups of the simulator's
// thread per exchange. The cycle is exactly what a click does, the core's
// switching cycle: open without identify, read the line state, write the mask
// built from it, read the state back, close. The floor moves the same bytes
// with the fewest calls a program could get away with: open, one ioctl for
// raw mode and speed, write, a read that sleeps until the 3-byte reply is
// there, three times, close. The ratio of the medians is the link's
// own overhead. Repetitions are many, short and run in random order, so a
// change in the machine's load falls on both alike. A silent identification
// is timed last: it waits about 1.2 s, and the calling thread's CPU time
// shows whether those waits sleep.
#include "link/adapter_link.h"
#include "core/adapter_lines.h"
#include "link/protocol.h"
#include "sim/simulated_adapter.h"
#include "core/switch_cycle.h"
#include "floor_benchmark.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace {

using namespace korvan;

constexpr std::uint8_t SwitchedBit = 0x08;
// Firmware that switches all six lines, as the simulator reports by default.
constexpr std::uint16_t SixLines = 0x2000;

void switchingCycle(benchmark::State& state, const std::string& port)
{
    link::AdapterLink adapterLink;
    const core::LineSwitch switchOn = core::LineSwitch::connect(SwitchedBit);
    for (auto _ : state) {
        const core::SwitchOutcome outcome = core::runSwitchCycle(adapterLink, port, SixLines, switchOn);
        if (outcome.failure != core::SwitchFailure::None) {
            state.SkipWithError("the switching cycle failed");
            break;
        }
    }
}

double threadCpuMs()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void measureSilentIdentification()
{
    sim::SimulatedAdapter silent({ .speeds = {} });
    link::AdapterLink adapterLink;
    const double cpuBefore = threadCpuMs();
    const auto wallBefore = std::chrono::steady_clock::now();
    const link::ResultCode result = adapterLink.open(silent.slavePath(), link::Identify::Yes).result;
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    const double cpu = threadCpuMs() - cpuBefore;
    adapterLink.close();
    if (result != link::ResultCode::LinkNoAnswer)
        std::printf("silent_identify_result: %d (expected %d)\n", static_cast<int>(result),
                    static_cast<int>(link::ResultCode::LinkNoAnswer));
    std::printf("silent_identify_wall_ms: %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count()));
    std::printf("silent_identify_cpu_ms: %.1f\n", cpu);
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::initialiseInterleaved(argc, argv))
        return 1;
    const sim::SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x00 });
    const std::optional<double> ratio
        = bench::medianOverFloor("switching_cycle", switchingCycle, adapter.slavePath(), SwitchedBit);
    std::fflush(stdout);

    measureSilentIdentification();
    if (!ratio) {
        std::printf("cycle_vs_floor: unavailable\n");
        return 1;
    }
    std::printf("cycle_vs_floor: %.2f\n", *ratio);
    return 0;
}
