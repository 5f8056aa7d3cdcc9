// What the benchmarks weighed against the POSIX floor share: the floor as a
// Google Benchmark function, and a console reporter that keeps each
// benchmark's median real time so the program can print ratios to it.
#pragma once

#include "posix_floor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvan::bench {

inline void barePosixFloor(benchmark::State& state, const std::string& port, std::uint8_t switchedBit)
{
    const auto floorCycle = makePosixFloorCycle(port, switchedBit);
    for (auto _ : state) {
        if (!floorCycle()) {
            state.SkipWithError("bare exchange failed");
            break;
        }
    }
}

// The console output as usual, keeping each benchmark's median real time.
class MedianKeeper final : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, as the library's own reporter does.
    MedianKeeper()
        : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    std::map<std::string, double> medians;
};

} // namespace korvan::bench
