#include "panel/model/window_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <vector>

namespace korvan::panel {
namespace {

WindowOptions failed(WindowOptions options, std::string error)
{
    options.action = WindowOptions::Action::Error;
    options.error = std::move(error);
    return options;
}

// CLI11's own sentence for a value missing after an option names the option
// first; the windows say it in the words their users already know.
std::string missingValueError(const std::string& what)
{
    for (const char* name : { "--port", "--adapter" }) {
        if (what.starts_with(std::string(name) + ":") && what.ends_with(" missing"))
            return "Missing value after '" + std::string(name) + "'.";
    }
    return what;
}

// An empty --port= names no port; searching instead would not be what was asked.
std::string emptyPortError(const std::string& example)
{
    return "Missing value after '--port=': name a port, for example --port=" + example + ".";
}

} // namespace

WindowOptions parseWindowOptions(std::span<const std::string> words, const WindowWords& names)
{
    WindowOptions options;
    const std::string example(names.examplePort);
    CLI::App app("Connects and disconnects the lines of a KORVAN adapter.", std::string(names.program));
    app.set_help_flag();
    app.allow_extras();
    // An option given twice takes its last value, as scripts that add to a command line expect.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(24);
    app.get_formatter()->label("OPTIONS", "options");
    bool help = false;
    bool version = false;
    app.add_flag("-h,--help", help, "Displays help on commandline options (also -? and /?).");
    app.add_flag("-v,--version", version, "Displays version information.");
    auto* port
        = app.add_option("--port", options.port,
                         "Try only this serial port (for example " + example + ")\ninstead of looking for the adapter.")
              ->type_name("<device>");
    auto* adapter = app.add_option("--adapter", options.adapter,
                                   "Take the one adapter found that the selector names:\nserial:NUMBER, usb:PLACE "
                                   "or its port ("
                                       + example + ").")
                        ->type_name("<selector>");
    app.add_flag("--exit-when-shown", options.exitWhenShown)->group("");

    // CLI11 reads the last word first and takes each word it reads out of
    // the list; -? and /? are the Windows spellings of --help.
    std::vector<std::string> asked;
    for (auto word = words.rbegin(); word != words.rend(); ++word)
        asked.push_back(*word == "-?" || *word == "/?" ? "--help" : *word);
    try {
        std::vector<std::string> taken = asked;
        app.parse(taken);
    } catch (const CLI::ParseError& error) {
        const auto given = [&](const char* word) { return std::find(asked.begin(), asked.end(), word) != asked.end(); };
        if (given("--help") || given("-h"))
            help = true;
        else if (given("--port="))
            return failed(options, emptyPortError(example));
        else
            return failed(options, missingValueError(error.what()));
    }
    if (help) {
        options.action = WindowOptions::Action::Help;
        options.help = app.help();
        // CLI11 ends its help with an empty line or two; the windows print one line end.
        while (options.help.ends_with("\n\n"))
            options.help.pop_back();
        return options;
    }
    if (version) {
        options.action = WindowOptions::Action::Version;
        return options;
    }
    if (!app.remaining().empty())
        return failed(options, "Unknown option '" + app.remaining().front() + "'.");
    if (port->count() > 0 && options.port.empty())
        return failed(options, emptyPortError(example));
    if (adapter->count() > 0 && options.adapter.empty())
        return failed(options, "Missing value after '--adapter='.");
    if (!options.adapter.empty() && !options.port.empty())
        return failed(options, "--adapter and --port both name the adapter; give one.");
    return options;
}

} // namespace korvan::panel
