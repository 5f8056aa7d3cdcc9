// What the benchmarks weighed against a floor share: the POSIX floor as a
// Google Benchmark function, a console reporter that keeps each benchmark's
// median real time, and one run of a measured cycle beside its floor, many
// short repetitions in random order, whose medians give the ratio.
#pragma once

#include "posix_floor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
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

// Initialises Google Benchmark with its arguments, interleaving by default (a
// flag given on the command line still wins); false on an unknown argument.
inline bool initialiseInterleaved(int argc, char** argv)
{
    std::vector<char*> args { argv[0], const_cast<char*>("--benchmark_enable_random_interleaving=true") };
    args.insert(args.end(), argv + 1, argv + argc);
    int argCount = static_cast<int>(args.size());
    benchmark::Initialize(&argCount, args.data());
    return !benchmark::ReportUnrecognizedArguments(argCount, args.data());
}

// Runs measured beside floor (each a callable taking a benchmark::State),
// and gives measured's median real time over floor's; none when either failed.
template <typename Measured, typename Floor>
std::optional<double> medianRatio(const char* name, Measured measured, const char* floorName, Floor floor)
{
    constexpr int Repetitions = 60;
    constexpr double SecondsPerRepetition = 0.03;
    for (auto* registered :
         { benchmark::RegisterBenchmark(name, measured), benchmark::RegisterBenchmark(floorName, floor) }) {
        registered->UseRealTime()
            ->Repetitions(Repetitions)
            ->MinTime(SecondsPerRepetition)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    }
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto cycle = reporter.medians.find(name);
    const auto floorTime = reporter.medians.find(floorName);
    if (cycle == reporter.medians.end() || floorTime == reporter.medians.end() || floorTime->second <= 0)
        return std::nullopt;
    return cycle->second / floorTime->second;
}

// Runs measured (a benchmark function taking the port) beside the POSIX
// floor on port; the ratio of their medians as medianRatio gives it.
template <typename Measured>
std::optional<double> medianOverFloor(const char* name, Measured measured, const std::string& port,
                                      std::uint8_t switchedBit)
{
    return medianRatio(
        name, [measured, port](benchmark::State& state) { measured(state, port); }, "bare_posix_floor",
        [port, switchedBit](benchmark::State& state) { barePosixFloor(state, port, switchedBit); });
}

} // namespace korvan::bench
