// Time from process start to the desk's window shown, beside a bare Qt window.
//
// Both programs are spawned as processes with the offscreen platform and quit
// as soon as their window is shown, so one run is spawn to exit. The desk is
// pointed at a simulated adapter in this process, so its start-up includes a
// real identification over a pseudo-terminal. Runs alternate between the two
// programs, after one unmeasured run of each to warm the page cache, so load
// from elsewhere on the machine falls on both alike; the medians are compared.
// A run that does not end within a few seconds (e.g. the desk stuck on a
// message box) is killed and the benchmark fails.
#include "sim/simulated_adapter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int DefaultRuns = 21;
constexpr int RunTimeoutMs = 10'000;

// Milliseconds from spawn to a clean exit; nothing when the run failed.
std::optional<double> timedRun(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Qt's offscreen warnings would drown the report.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const auto started = Clock::now();
    const int spawnError = ::posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawnError != 0)
        return std::nullopt;

    // <sys/pidfd.h> of glibc 2.36 lacks C linkage, hence the raw system call.
    const int exitWatch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd watched { exitWatch, POLLIN, 0 };
    if (exitWatch < 0 || ::poll(&watched, 1, RunTimeoutMs) != 1)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto ended = Clock::now();
    if (exitWatch >= 0)
        ::close(exitWatch);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(ended - started).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printTimes(const char* name, const std::vector<double>& times)
{
    const auto [least, most] = std::minmax_element(times.begin(), times.end());
    std::printf("%-18s median %7.2f ms   min %7.2f   max %7.2f   (%zu runs)\n", name, median(times), *least, *most,
                times.size());
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const korvan::sim::SimulatedAdapter adapter;
    const std::vector<std::string> desk { KORVAN_SWITCHDESK_PROGRAM, "--port", adapter.slavePath(),
                                          "--exit-when-shown" };
    const std::vector<std::string> bare { KORVAN_BARE_WINDOW_PROGRAM };

    std::printf("load average before: %s\n", loadAverage().c_str());
    std::vector<double> deskTimes;
    std::vector<double> bareTimes;
    for (int run = -1; run < runs; ++run) {
        // Who goes first alternates too, so neither always follows the other.
        const bool deskFirst = run % 2 == 0;
        const std::size_t framesBefore = adapter.frames().size();
        const auto first = timedRun(deskFirst ? desk : bare);
        const auto second = timedRun(deskFirst ? bare : desk);
        const auto deskTime = deskFirst ? first : second;
        const auto bareTime = deskFirst ? second : first;
        // The desk identifies the adapter and reads its lines: two frames.
        if (!deskTime || !bareTime || adapter.frames().size() != framesBefore + 2) {
            std::printf("run %d failed (desk %s, bare %s, frames %zu)\n", run, deskTime ? "ok" : "failed",
                        bareTime ? "ok" : "failed", adapter.frames().size() - framesBefore);
            return 1;
        }
        if (run < 0)
            continue;
        deskTimes.push_back(*deskTime);
        bareTimes.push_back(*bareTime);
    }
    std::printf("load average after:  %s\n", loadAverage().c_str());
    printTimes("switchdesk", deskTimes);
    printTimes("bench-bare-window", bareTimes);
    std::printf("startup_vs_bare: %.2f\n", median(deskTimes) / median(bareTimes));
    return 0;
}
