// The windows' one command line, as both programs read it.
#include "panel/model/window_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace korvan::panel {
namespace {

using Action = WindowOptions::Action;

// The fixed pair given to the parser fills texts that the tests below match literally: the help
// must contain switchdesk.exe, and the message for an empty --port= must end in --port=COM5.
WindowOptions parsed(const std::vector<std::string>& words)
{
    return parseWindowOptions(words, { "switchdesk.exe", "COM5" });
}

// Joins the words with single spaces to label a failing row; an empty command line becomes (none),
// so its label is not blank.
std::string shown(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text.empty() ? "(none)" : text;
}

TEST(WindowOptions, EitherSpellingOfEachOption)
{
    // The rows also fix precedence: a repeated --port takes the last value, help wins even after
    // an unknown option, and naming both an adapter and a port is an error. Port, adapter and
    // exitWhenShown are compared for Run rows only, so the empty port beside "--port COM5 --help"
    // says nothing about what the parser leaves there.
    const struct {
        std::vector<std::string> words;
        Action action;
        std::string port;
        std::string adapter;
        bool exitWhenShown;
    } cases[] {
        { {}, Action::Run, "", "", false },
        { { "--port", "COM12" }, Action::Run, "COM12", "", false },
        { { "--port=COM5", "--exit-when-shown" }, Action::Run, "COM5", "", true },
        { { "--port", "COM1", "--port=COM5" }, Action::Run, "COM5", "", false },
        { { "--adapter", "serial:A600XYZ" }, Action::Run, "", "serial:A600XYZ", false },
        { { "--adapter=usb:5&2" }, Action::Run, "", "usb:5&2", false },
        { { "--port", "COM5", "--help" }, Action::Help, "", "", false },
        { { "--bogus", "-h" }, Action::Help, "", "", false },
        { { "/?" }, Action::Help, "", "", false },
        { { "-?" }, Action::Help, "", "", false },
        { { "-v" }, Action::Version, "", "", false },
        { { "--version" }, Action::Version, "", "", false },
        { { "--port" }, Action::Error, "", "", false },
        { { "--port=" }, Action::Error, "", "", false },
        { { "--adapter" }, Action::Error, "", "", false },
        { { "COM5" }, Action::Error, "", "", false },
        { { "--adapter=serial:A1", "--port", "COM5" }, Action::Error, "", "", false },
    };
    for (const auto& c : cases) {
        const WindowOptions options = parsed(c.words);
        EXPECT_EQ(options.action, c.action) << shown(c.words);
        // Holds in both directions: an Error must carry a message, and every other action must
        // leave it empty.
        EXPECT_EQ(options.error.empty(), c.action != Action::Error) << shown(c.words);
        if (c.action != Action::Run)
            continue;
        EXPECT_EQ(options.port, c.port) << shown(c.words);
        EXPECT_EQ(options.adapter, c.adapter) << shown(c.words);
        EXPECT_EQ(options.exitWhenShown, c.exitWhenShown) << shown(c.words);
    }
}

TEST(WindowOptions, ErrorsNameWhatIsWrong)
{
    const std::pair<std::vector<std::string>, std::string> cases[] {
        { { "--port" }, "Missing value after '--port'." },
        { { "--adapter" }, "Missing value after '--adapter'." },
        { { "--port=" }, "Missing value after '--port=': name a port, for example --port=COM5." },
        { { "COM5" }, "Unknown option 'COM5'." },
        { { "--adapter=serial:A1", "--port=COM5" }, "--adapter and --port both name the adapter; give one." },
    };
    for (const auto& [words, error] : cases)
        EXPECT_EQ(parsed(words).error, error) << shown(words);
}

// Every option's description starts in one column, the longest name's included.
TEST(WindowOptions, HelpIsAligned)
{
    const std::string help = parsed({ "--help" }).help;
    EXPECT_NE(help.find("switchdesk.exe"), std::string::npos) << help;
    // The parser accepts --exit-when-shown, but the help must not mention it.
    EXPECT_EQ(help.find("exit-when-shown"), std::string::npos) << help;
    std::istringstream lines(help);
    std::size_t column = 0;
    int options = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -"))
            continue;
        // The search starts after the two-space indent, which would otherwise match itself. A
        // single space inside a name, as in "--port <device>", does not end it; the first double
        // space does.
        const std::size_t gap = line.find("  ", 2);
        ASSERT_NE(gap, std::string::npos) << line;
        const std::size_t description = line.find_first_not_of(' ', gap);
        // Zero can stand for "not set yet" because a description always starts beyond the indent.
        // The first option line sets the column for the rest.
        if (column == 0)
            column = description;
        EXPECT_EQ(description, column) << line;
        ++options;
    }
    // The count also keeps the test from passing when no line matched the option prefix and no
    // column was compared.
    EXPECT_EQ(options, 4) << help;
    EXPECT_NE(help.find("--adapter <selector>"), std::string::npos) << help;
    EXPECT_NE(help.find("--port <device>"), std::string::npos) << help;
}

} // namespace
} // namespace korvan::panel
