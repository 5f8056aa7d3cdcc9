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

#include <cstdio>
#include <optional>
#include <string>

namespace {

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
    if (!korvan::bench::initialiseInterleaved(argc, argv))
        return 1;
    const korvan::sim::SimulatedAdapter adapter({ .firmware = 0x2000, .mask = 0x00 });
    const std::optional<double> ratio
        = korvan::bench::medianOverFloor("c_api_cycle", cApiCycle, adapter.slavePath(), KORVAN_PIN1);
    if (!ratio) {
        std::printf("c_api_vs_floor: unavailable\n");
        return 1;
    }
    std::printf("c_api_vs_floor: %.2f\n", *ratio);
    return 0;
}
