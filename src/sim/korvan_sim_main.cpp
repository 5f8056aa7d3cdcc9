// korvan-sim: a simulated adapter on a pseudo-terminal, for running the desk
// without hardware. It prints the slave path, answers until a signal that
// would end it arrives (any that can be caught: Ctrl-C, Ctrl-\\, a hang-up,
// SIGTERM, ...), then removes its link: a link left behind would lead a later
// program to whatever pseudo-terminal gets that number next. The signals are
// blocked in every thread and taken from a signalfd, so the main thread simply
// sleeps in read().
#include "core/number_word.h"
#include "sim/simulated_adapter.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using korvan::sim::AdapterBehaviour;
using korvan::sim::SimulatorFiles;

constexpr std::string_view Usage
    = "Usage: korvan-sim [options]\n"
      "Simulates the adapter on a pseudo-terminal and prints the path to open.\n"
      "\n"
      "  --firmware WORD       firmware word reported by identify (default 0x2000)\n"
      "  --mask BYTE           pin mask at start (default 0x00)\n"
      "  --speeds LIST         comma-separated speeds answered at (default 833333,2000000);\n"
      "                        'none' or empty makes the adapter silent, 'any' answers\n"
      "                        at whatever speed the port is set to\n"
      "  --link PATH           make a symlink to the pseudo-terminal, removed on exit;\n"
      "                        replaces a symlink at PATH, refuses anything else there\n"
      "  --log FILE            log each frame received: seconds, speed, bytes in hex\n"
      "  --byte-delay-us N     pause before each reply byte, in microseconds (default 0)\n"
      "  --help                show this text\n";

struct ToolOptions {
    // Frames are kept for frames(), which nothing outside this process can
    // call; kept here they would only grow the process (--log has them all).
    AdapterBehaviour behaviour { .keptFrames = 0 };
    SimulatorFiles files;
    bool help = false;
};

// Read as korvanctl reads numbers: hex after 0x, else decimal ("010" is ten).
unsigned long parseNumber(std::string_view option, const std::string& text, std::uint32_t max)
{
    if (const auto value = korvan::core::parseNumberWord(text, max))
        return *value;
    if (korvan::core::parseNumberWord(text, UINT32_MAX))
        throw std::invalid_argument(std::string(option) + ": " + text + " is out of range (max " + std::to_string(max)
                                    + ")");
    throw std::invalid_argument(std::string(option) + ": not a number: '" + text + "'");
}

std::vector<std::uint32_t> parseSpeeds(const std::string& text)
{
    std::vector<std::uint32_t> speeds;
    if (text.empty() || text == "none")
        return speeds;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const auto speed = parseNumber("--speeds", text.substr(start, comma - start), UINT32_MAX);
        if (speed == 0)
            throw std::invalid_argument("--speeds: a speed must be above 0");
        speeds.push_back(static_cast<std::uint32_t>(speed));
        if (comma == std::string::npos)
            return speeds;
        start = comma + 1;
    }
}

ToolOptions parseOptions(int argc, char** argv)
{
    ToolOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::optional<std::string> inlineValue;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help") {
            options.help = true;
            continue;
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= argc)
                throw std::invalid_argument(name + " needs a value");
            return argv[++i];
        };
        if (name == "--firmware")
            options.behaviour.firmware = static_cast<std::uint16_t>(parseNumber(name, value(), 0xFFFF));
        else if (name == "--mask")
            options.behaviour.mask = static_cast<std::uint8_t>(parseNumber(name, value(), 0xFF));
        else if (name == "--speeds") {
            const std::string speeds = value();
            options.behaviour.anySpeed = speeds == "any";
            options.behaviour.speeds = options.behaviour.anySpeed ? std::vector<std::uint32_t> {} : parseSpeeds(speeds);
        } else if (name == "--link")
            options.files.link = value();
        else if (name == "--log")
            options.files.log = value();
        else if (name == "--byte-delay-us")
            options.behaviour.byteDelay = std::chrono::microseconds(parseNumber(name, value(), 10'000'000));
        else
            throw std::invalid_argument("unknown option '" + name + "'");
    }
    return options;
}

void waitForStopSignal(const sigset_t& signals)
{
    const int fd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "signalfd");
    signalfd_siginfo info {};
    while (::read(fd, &info, sizeof info) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    ToolOptions options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::invalid_argument& error) {
        std::cerr << "korvan-sim: " << error.what() << "\nTry 'korvan-sim --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << Usage;
        return 0;
    }

    // Blocked before the simulator's thread starts, so that it inherits the mask.
    // Every signal whose default action ends the process and that may be
    // caught; the faults (SIGSEGV and the like) are the program's own.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int signal : { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                              SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT })
        sigaddset(&stopSignals, signal);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        korvan::sim::SimulatedAdapter adapter(options.behaviour, options.files);
        std::cout << adapter.slavePath() << std::endl;
        waitForStopSignal(stopSignals);
    } catch (const std::exception& error) {
        std::cerr << "korvan-sim: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
