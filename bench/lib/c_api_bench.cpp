// What one switching costs through libkorvan, beside the floor bench-link
// uses. The library call is the core's switching cycle behind korvan.h (lock
// the handle, open, read the state, write, read back, close), so the ratio
// is the library's and the link's overhead over the fewest calls that move
// the same bytes. Both run against one simulated adapter, interleaved, many
// short repetitions; the medians are compared.
#include "korvan.h"
#include "floor_benchmark.h"
#include "sim/simulated_adapter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Repetitions = 60;
constexpr double SecondsPerRepetition = 0.03;

void cApiCycle(benchmark::State& state, const std::string& port)
{
    korvan_handle* adapter = korvan_open_port(port.c_str());
    std::uint8_t after = 0;
    if (korvan_identify(adapter, nullptr, nullptr) != KORVAN_OK)
        state.SkipWithError(korvan_error_text(adapter));
    for (auto _ : state) {
        if (korvan_switch(adapter, KORVAN_PIN1, 0, &after) != KORVAN_OK) {
            state.SkipWithError(korvan_error_text(adapter));
            break;
        }
    }
    korvan_close(adapter);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args { argv[0], const_cast<char*>("--benchmark_enable_random_interleaving=true") };
    args.insert(args.end(), argv + 1, argv + argc);
    int argCount = static_cast<int>(args.size());
    benchmark::Initialize(&argCount, args.data());
    if (benchmark::ReportUnrecognizedArguments(argCount, args.data()))
        return 1;

    const korvan::sim::SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x00 });
    const std::string& port = adapter.slavePath();
    for (auto* registered :
         { benchmark::RegisterBenchmark("c_api_cycle", cApiCycle, port),
           benchmark::RegisterBenchmark("bare_posix_floor", korvan::bench::barePosixFloor, port, KORVAN_PIN1) }) {
        registered->UseRealTime()
            ->Repetitions(Repetitions)
            ->MinTime(SecondsPerRepetition)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    }

    korvan::bench::MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto api = reporter.medians.find("c_api_cycle");
    const auto floor = reporter.medians.find("bare_posix_floor");
    if (api == reporter.medians.end() || floor == reporter.medians.end() || floor->second <= 0) {
        std::printf("c_api_vs_floor: unavailable\n");
        return 1;
    }
    std::printf("c_api_vs_floor: %.2f\n", api->second / floor->second);
    return 0;
}
