// bench-soak: whether a long session leaks descriptors or memory.
//
// First 20,000 switching cycles in this process against a simulated adapter
// in the same process (open, write pins, read pins, close), then 3,000 runs of
// korvanctl against korvan-sim. Each part measures open descriptors and
// resident memory after a warm-up and again at its end, and prints their
// drift: the tool's (the process running the cycles) and the simulator's (the
// korvan-sim process). The korvan-sim program keeps no record of frames,
// so its drift is what each client session leaves behind.
// Not a test: the figures depend on the machine and its allocator.
#include "link/adapter_link.h"
#include "sim/simulated_adapter.h"
#include "core/adapter_lines.h"
#include "core/switch_cycle.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using korvan::link::AdapterLink;

// Firmware that switches all six lines, as the simulator reports by default.
constexpr std::uint16_t SixLines = 0x2000;

constexpr int InProcessCycles = 20'000;
constexpr int ToolRuns = 3'000;
constexpr int WarmUpCycles = 5'000;
constexpr int WarmUpRuns = 50;

struct Usage {
    long descriptors = 0;
    long residentKib = 0;
};

Usage usageOf(const std::string& pid)
{
    Usage usage;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/" + pid + "/fd"))
        ++usage.descriptors;
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            usage.residentKib = std::stol(line.substr(6));
    return usage;
}

void printDrift(const char* who, const Usage& before, const Usage& after)
{
    std::printf("[%s]\nfd_drift: %ld\nrss_drift_kib: %ld\n", who, after.descriptors - before.descriptors,
                after.residentKib - before.residentKib);
}

// One switching cycle as the window makes it; false if the adapter did not report the mask.
bool switchCycle(AdapterLink& link, const std::string& port, std::uint8_t mask)
{
    const korvan::core::SwitchOutcome outcome
        = korvan::core::runSwitchCycle(link, port, SixLines, korvan::core::LineSwitch::wholeMask(mask));
    return outcome.after == mask;
}

int soakInProcess()
{
    korvan::sim::SimulatedAdapter adapter;
    AdapterLink link;
    int failures = 0;
    for (int i = 0; i < WarmUpCycles; ++i)
        failures
            += switchCycle(link, adapter.slavePath(), static_cast<std::uint8_t>(i & korvan::core::LineBits)) ? 0 : 1;
    const Usage before = usageOf("self");
    for (int i = 0; i < InProcessCycles; ++i)
        failures
            += switchCycle(link, adapter.slavePath(), static_cast<std::uint8_t>(i & korvan::core::LineBits)) ? 0 : 1;
    const Usage after = usageOf("self");
    std::printf("%d switching cycles in process, %d failed\n", InProcessCycles, failures);
    printDrift("tool", before, after);
    return failures;
}

pid_t spawn(std::vector<std::string> words, int out)
{
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool runTool(const std::string& port, std::uint8_t mask, int quiet)
{
    const pid_t pid = spawn({ KORVANCTL_PROGRAM, "--port", port, "set", std::to_string(mask) }, quiet);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::fprintf(stderr, "bench-soak: korvanctl set %u ended with status 0x%x\n", mask, static_cast<unsigned>(status));
    return false;
}

int soakAgainstSimulator()
{
    std::array<int, 2> out {};
    if (::pipe2(out.data(), O_CLOEXEC) != 0)
        return 1;
    const pid_t sim = spawn({ KORVAN_SIM_PROGRAM }, out[1]);
    ::close(out[1]);
    std::string port;
    for (char c; ::read(out[0], &c, 1) == 1 && c != '\n';)
        port += c;
    if (sim <= 0 || port.empty()) {
        std::fprintf(stderr, "bench-soak: korvan-sim did not start\n");
        return 1;
    }
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int failures = 0;
    for (int i = 0; i < WarmUpRuns; ++i)
        failures += runTool(port, static_cast<std::uint8_t>(i % 64), quiet) ? 0 : 1;
    const Usage before = usageOf(std::to_string(sim));
    for (int i = 0; i < ToolRuns; ++i)
        failures += runTool(port, static_cast<std::uint8_t>(i % 64), quiet) ? 0 : 1;
    const Usage after = usageOf(std::to_string(sim));
    std::printf("%d korvanctl runs against korvan-sim, %d failed\n", ToolRuns, failures);
    printDrift("simulator", before, after);

    ::kill(sim, SIGTERM);
    ::waitpid(sim, nullptr, 0);
    ::close(quiet);
    ::close(out[0]);
    return failures;
}

} // namespace

int main()
{
    const int failures = soakInProcess() + soakAgainstSimulator();
    return failures == 0 ? 0 : 1;
}
