// bench-probe: what silent candidates before the adapter cost start-up.
//
// The bridge adapter's USB ids are those of a common USB serial chip, so a
// bench PC may list ordinary cables as candidates before the adapter; each
// silent one costs a whole identification (1.2 s). Candidates are probed at
// once, so three silent ones before the adapter should cost about what one
// does. Both set-ups run in this process against simulated adapters on
// pseudo-terminals, alternately, and the medians are compared:
// "probe_many_vs_one: <ratio>", three silent candidates before the adapter
// against one; one after another it would be about 3 (3 x 1.2 s against
// 1.2 s), probed at once about 1.
#include "core/identification.h"
#include "support/scripted_registry.h"
#include "sim/simulated_adapter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using korvan::sim::SimulatedAdapter;
using Clock = std::chrono::steady_clock;

constexpr int DefaultRuns = 5;

// Milliseconds of one identification over the system's walk of these ports.
double identifyOnce(const std::vector<std::string>& ports)
{
    const korvan::ctl::testing::ScriptedRegistry registry(ports, std::nullopt);
    korvan::link::AdapterLink link;
    const auto start = Clock::now();
    const auto found = korvan::core::identifyBySearch(registry, link);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (found.result != korvan::link::ResultCode::LinkOk || found.port != ports.back()) {
        std::fprintf(stderr, "bench-probe: the adapter was not found behind the silent candidates\n");
        std::exit(1);
    }
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    const korvan::sim::AdapterBehaviour silent { .speeds = {} };
    SimulatedAdapter first(silent), second(silent), third(silent);
    SimulatedAdapter adapter;

    const std::vector<std::string> one { first.slavePath(), adapter.slavePath() };
    const std::vector<std::string> many { first.slavePath(), second.slavePath(), third.slavePath(),
                                          adapter.slavePath() };
    std::vector<double> oneMs, manyMs;
    for (int i = 0; i < runs; ++i) {
        oneMs.push_back(identifyOnce(one));
        manyMs.push_back(identifyOnce(many));
    }
    const double oneMedian = median(oneMs);
    const double manyMedian = median(manyMs);
    std::printf("one silent candidate before the adapter:    %.0f ms (median of %d)\n", oneMedian, runs);
    std::printf("three silent candidates before the adapter: %.0f ms (median of %d)\n", manyMedian, runs);
    std::printf("probe_many_vs_one: %.2f (goal <= 1.3)\n", manyMedian / oneMedian);
    return 0;
}
