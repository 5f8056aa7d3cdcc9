// A well-behaved client among slow ones: korvan-serve with one simulated
// adapter in this process; a client switches a line 200 times, each on a new
// connection (so each must be admitted), first on a quiet service, then
// while 200 connections from the same address trickle a request head a byte
// at a time and never finish it, reconnecting whenever the service closes
// them. Prints both p99 switch times and their ratio, which should stay
// within 2: slow clients may not lock out a prompt one.
#include "served_desk.h"
#include "sim/simulated_adapter.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace korvan;
using Clock = std::chrono::steady_clock;

constexpr int Switches = 200;
constexpr int SlowConnections = 200;
constexpr int ExitSkipped = 77;

double p99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(0.99 * static_cast<double>(values.size() - 1))];
}

// Switch times in milliseconds; a switch not answered 200 counts as lost.
std::vector<double> switchTimes(std::uint16_t port, const std::string& id, int& lost)
{
    std::vector<double> times;
    for (int k = 0; k < Switches; ++k) {
        const auto start = Clock::now();
        try {
            bench::DeskClient client(port);
            if (client.switchLine(id, "pin1", k % 2 == 0).status != 200)
                ++lost;
        } catch (const std::exception&) {
            ++lost;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return times;
}

class SlowCrowd {
public:
    explicit SlowCrowd(std::uint16_t port)
        : port_(port)
        , thread_([this] { run(); })
    {
    }
    ~SlowCrowd()
    {
        running_ = false;
        thread_.join();
    }

private:
    using Socket = boost::asio::ip::tcp::socket;

    std::unique_ptr<Socket> open()
    {
        auto socket = std::make_unique<Socket>(io_);
        socket->connect({ boost::asio::ip::make_address("127.0.0.1"), port_ });
        socket->non_blocking(true);
        return socket;
    }

    void run()
    {
        std::vector<std::unique_ptr<Socket>> sockets;
        for (int n = 0; n < SlowConnections; ++n)
            sockets.push_back(open());
        while (running_) {
            for (auto& socket : sockets) {
                boost::system::error_code error;
                socket->write_some(boost::asio::buffer("G", 1), error);
                char byte;
                const std::size_t read = socket->read_some(boost::asio::buffer(&byte, 1), error);
                if ((error && error != boost::asio::error::would_block) || (!error && read == 0)) {
                    boost::system::error_code ignored;
                    socket->close(ignored);
                    try {
                        socket = open();
                    } catch (const std::exception&) {
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    std::uint16_t port_;
    boost::asio::io_context io_;
    std::atomic<bool> running_ { true };
    std::jthread thread_;
};

} // namespace

int main()
{
    std::unique_ptr<sim::SimulatedAdapter> adapter;
    try {
        adapter = std::make_unique<sim::SimulatedAdapter>(sim::AdapterBehaviour { .firmware = 0x2000 });
    } catch (const std::system_error& error) {
        std::printf("serve_slow_clients: skipped, no simulated adapter: %s\n", error.what());
        return ExitSkipped;
    }
    const bench::ServedDesk desk({ adapter->slavePath() });
    const std::string id = bench::ServedDesk::idOf(adapter->slavePath());
    int lost = 0;
    const double quiet = p99(switchTimes(desk.port(), id, lost));
    double crowded = 0;
    {
        const SlowCrowd crowd(desk.port());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        crowded = p99(switchTimes(desk.port(), id, lost));
    }
    std::printf("switches: %d quiet, %d among %d slow connections from the same address\n", Switches, Switches,
                SlowConnections);
    std::printf("lost_switches: %d\n", lost);
    std::printf("quiet_p99_ms: %.2f\n", quiet);
    std::printf("crowded_p99_ms: %.2f\n", crowded);
    std::printf("crowded_vs_quiet_p99: %.2f (within 2: %s)\n", crowded / quiet, crowded <= 2 * quiet ? "yes" : "no");
    return lost == 0 ? 0 : 1;
}
