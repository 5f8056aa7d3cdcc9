// A bounded load on korvan-serve over loopback, run by ctest on every build.
//
// Two simulated adapters served by one service in this process, eight
// clients, each on a kept-alive connection and a thread of its own, each
// switching a line of its own 500 times, on and off by turns: four lines of
// each adapter, so four clients share each adapter's queue and their
// switches interleave there. A switch is lost when its answer is not 200 or
// does not report the client's line as the client just asked; any 5xx is a
// fault of the service. At the end every adapter's state is read through
// the service and from the simulator itself: each line must be as its
// client last asked (odd clients end on, even ones off, so both are seen).
// Prints the figures, requests per second and latencies included; fails
// unless nothing was lost, nothing answered 5xx and every line ended right.
#include "core/adapter_lines.h"
#include "served_desk.h"
#include "sim/simulated_adapter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace korvan;
using Clock = std::chrono::steady_clock;

constexpr int Clients = 8;
constexpr int ClientsPerAdapter = 4;
constexpr int SwitchesPerClient = 500;
constexpr int ExitSkipped = 77;

struct ClientPlan {
    int adapter;
    core::AdapterLine line;
    // Client c's switch k asks for on when k + c is even: the last (k = 499) leaves odd clients on.
    bool onAt(int switchIndex, int client) const { return (switchIndex + client) % 2 == 0; }
};

// The first adapter's clients take its first four lines, the second's its last four: all six are switched.
ClientPlan planOf(int client)
{
    const int adapter = client / ClientsPerAdapter;
    const int lineIndex = client % ClientsPerAdapter + (adapter == 0 ? 0 : 2);
    return { adapter, core::AdapterLines[static_cast<std::size_t>(lineIndex)] };
}

bool finalOn(int client) { return planOf(client).onAt(SwitchesPerClient - 1, client); }

struct ClientTally {
    int lost = 0;
    int serverErrors = 0;
    std::string failure; // the connection's, when it broke
    std::vector<double> latenciesMs;
};

ClientTally runClient(int client, std::uint16_t servicePort, const std::vector<std::string>& ids)
{
    const ClientPlan plan = planOf(client);
    ClientTally tally;
    tally.latenciesMs.reserve(SwitchesPerClient);
    try {
        bench::DeskClient connection(servicePort);
        for (int k = 0; k < SwitchesPerClient; ++k) {
            const bool on = plan.onAt(k, client);
            const auto start = Clock::now();
            const bench::DeskClient::Answer answer
                = connection.switchLine(ids[static_cast<std::size_t>(plan.adapter)], plan.line.name, on);
            tally.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (answer.status >= 500)
                ++tally.serverErrors;
            if (bench::reportedLine(answer, plan.line.name) != on) {
                ++tally.lost;
                if (tally.lost <= 3)
                    std::fprintf(stderr, "client %d: switch %d of %s answered %d: %s\n", client, k,
                                 std::string(plan.line.name).c_str(), answer.status, answer.body.dump().c_str());
            }
        }
    } catch (const std::exception& error) {
        tally.failure = error.what();
        tally.lost += SwitchesPerClient - static_cast<int>(tally.latenciesMs.size());
    }
    return tally;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[at];
}

// Whether every client's line is as it last asked, through the service and on the simulator alike.
bool finalStateAsIntended(std::uint16_t servicePort, const std::vector<std::string>& ids,
                          const std::vector<std::unique_ptr<sim::SimulatedAdapter>>& adapters)
{
    bench::DeskClient connection(servicePort);
    std::vector<bench::DeskClient::Answer> states;
    for (const std::string& id : ids)
        states.push_back(connection.state(id));
    bool asIntended = true;
    for (int client = 0; client < Clients; ++client) {
        const ClientPlan plan = planOf(client);
        const auto adapter = static_cast<std::size_t>(plan.adapter);
        const std::optional<bool> reported = bench::reportedLine(states[adapter], plan.line.name);
        const bool simulated = (adapters[adapter]->mask() & plan.line.bit) != 0;
        if (reported != finalOn(client) || simulated != finalOn(client)) {
            std::fprintf(stderr,
                         "client %d: %s of adapter %d should be %s; the service reports %s, the adapter has %s\n",
                         client, std::string(plan.line.name).c_str(), plan.adapter, finalOn(client) ? "on" : "off",
                         reported ? (*reported ? "on" : "off") : "nothing", simulated ? "on" : "off");
            asIntended = false;
        }
    }
    return asIntended;
}

} // namespace

int main()
{
    std::vector<std::unique_ptr<sim::SimulatedAdapter>> adapters;
    try {
        for (int i = 0; i < Clients / ClientsPerAdapter; ++i)
            adapters.push_back(std::make_unique<sim::SimulatedAdapter>(sim::AdapterBehaviour { .firmware = 0x2000 }));
    } catch (const std::system_error& error) {
        std::printf("serve_load: skipped, no simulated adapter: %s\n", error.what());
        return ExitSkipped;
    }
    std::vector<std::string> ports, ids;
    for (const auto& adapter : adapters) {
        ports.push_back(adapter->slavePath());
        ids.push_back(bench::ServedDesk::idOf(adapter->slavePath()));
    }
    const bench::ServedDesk desk(ports);

    std::array<ClientTally, Clients> tallies;
    const auto start = Clock::now();
    {
        std::vector<std::jthread> threads;
        for (int client = 0; client < Clients; ++client)
            threads.emplace_back(
                [&, client] { tallies[static_cast<std::size_t>(client)] = runClient(client, desk.port(), ids); });
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    int lost = 0, serverErrors = 0;
    std::vector<double> latencies;
    for (int client = 0; client < Clients; ++client) {
        const ClientTally& tally = tallies[static_cast<std::size_t>(client)];
        lost += tally.lost;
        serverErrors += tally.serverErrors;
        latencies.insert(latencies.end(), tally.latenciesMs.begin(), tally.latenciesMs.end());
        if (!tally.failure.empty())
            std::fprintf(stderr, "client %d: the connection failed: %s\n", client, tally.failure.c_str());
    }
    bool asIntended = false;
    try {
        asIntended = finalStateAsIntended(desk.port(), ids, adapters);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "reading the final state failed: %s\n", error.what());
    }

    std::printf("clients: %d on %zu adapters, %d switches each\n", Clients, adapters.size(), SwitchesPerClient);
    std::printf("lost_switches: %d\n", lost);
    std::printf("server_errors: %d\n", serverErrors);
    std::printf("final_state_as_intended: %s\n", asIntended ? "yes" : "no");
    std::printf("requests_per_second: %.0f\n", static_cast<double>(latencies.size()) / seconds);
    std::printf("latency_p50_ms: %.2f\n", percentile(latencies, 0.50));
    std::printf("latency_p99_ms: %.2f\n", percentile(latencies, 0.99));
    return lost == 0 && serverErrors == 0 && asIntended ? 0 : 1;
}
