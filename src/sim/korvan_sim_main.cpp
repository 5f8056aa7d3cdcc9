// korvan-sim: a simulated adapter on a pseudo-terminal, for running the desk
// without hardware. It prints the slave path, answers until a signal that
// would end it arrives (any that can be caught: Ctrl-C, Ctrl-\\, a hang-up,
// SIGTERM, ...), then removes its link: a link left behind would lead a later
// program to whatever pseudo-terminal gets that number next. The signals are
// blocked in every thread and taken from a signalfd, so the main thread simply
// sleeps in read().
#include "core/number_word.h"
#include "sim/simulated_adapter.h"

#include <CLI/CLI.hpp>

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

struct ToolOptions {
    // Frames are kept for frames(), which nothing outside this process can
    // call; kept here they would only grow the process (--log has them all).
    AdapterBehaviour behaviour { .keptFrames = 0 };
    SimulatorFiles files;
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

// CLI11 reads the words, as --name value or --name=value alike; the numbers
// are read here, as korvanctl reads them. Nothing after --help, which it
// prints; throws CLI::ParseError or std::invalid_argument.
std::optional<ToolOptions> parseOptions(int argc, char** argv)
{
    CLI::App app("Simulates the adapter on a pseudo-terminal and prints the path to open.", "korvan-sim");
    app.set_help_flag("--help", "show this text");
    // An option given twice takes its last value, as scripts that add to a command line expect.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(24);
    app.get_formatter()->label("OPTIONS", "options");
    std::optional<std::string> firmware, mask, speeds, byteDelay;
    ToolOptions options;
    app.add_option("--firmware", firmware, "firmware word reported by identify (default 0x2000)")->type_name("WORD");
    app.add_option("--mask", mask, "pin mask at start (default 0x00)")->type_name("BYTE");
    app.add_option("--speeds", speeds,
                   "comma-separated speeds answered at (default 833333,2000000);\n'none' or empty makes the adapter "
                   "silent, 'any' answers\nat whatever speed the port is set to")
        ->type_name("LIST");
    app.add_option("--link", options.files.link,
                   "make a symlink to the pseudo-terminal, removed on exit;\nreplaces a symlink at PATH, refuses "
                   "anything else there")
        ->type_name("PATH");
    app.add_option("--log", options.files.log, "log each frame received: seconds, speed, bytes in hex")
        ->type_name("FILE");
    app.add_option("--byte-delay-us", byteDelay, "pause before each reply byte, in microseconds (default 0)")
        ->type_name("N");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::string help = app.help();
        while (help.ends_with("\n\n"))
            help.pop_back();
        std::cout << help;
        return std::nullopt;
    }

    if (firmware)
        options.behaviour.firmware = static_cast<std::uint16_t>(parseNumber("--firmware", *firmware, 0xFFFF));
    if (mask)
        options.behaviour.mask = static_cast<std::uint8_t>(parseNumber("--mask", *mask, 0xFF));
    if (speeds) {
        options.behaviour.anySpeed = *speeds == "any";
        options.behaviour.speeds = options.behaviour.anySpeed ? std::vector<std::uint32_t> {} : parseSpeeds(*speeds);
    }
    if (byteDelay)
        options.behaviour.byteDelay = std::chrono::microseconds(parseNumber("--byte-delay-us", *byteDelay, 10'000'000));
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
    std::optional<ToolOptions> options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "korvan-sim: " << error.what() << "\nTry 'korvan-sim --help'.\n";
        return 2;
    }
    if (!options)
        return 0;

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
        korvan::sim::SimulatedAdapter adapter(options->behaviour, options->files);
        std::cout << adapter.slavePath() << std::endl;
        waitForStopSignal(stopSignals);
    } catch (const std::exception& error) {
        std::cerr << "korvan-sim: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
