/*
 * Feeds argument lists to the option parser and compares the action, port, adapter selector and
 * error text it returns. Tables of cases cover both spellings of a value, as the next argument or
 * after an equals sign, and the lists that must end in an error. No window or port is involved,
 * because the parser takes plain strings and reports a mistake in its result.
 */
#include "panel/win32/program_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvan::panel::win32 {
namespace {

ProgramOptions parsed(const std::vector<std::string>& arguments) { return parseProgramOptions(arguments); }

TEST(ProgramOptions, PortInEitherSpellingAndNothingElseRuns)
{
    using Action = ProgramOptions::Action;
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::string port;
        bool exitWhenShown;
    };
    for (const Case& c : {
             // An empty list is a normal start with no port named. Help wins over running, but a
             // port given before it is still reported, as the "COM5" row shows.
             Case { {}, Action::Run, "", false },
             Case { { "--port", "COM12" }, Action::Run, "COM12", false },
             Case { { "--port=COM5", "--exit-when-shown" }, Action::Run, "COM5", true },
             Case { { "--port", "COM5", "--help" }, Action::Help, "COM5", false },
             Case { { "/?" }, Action::Help, "", false },
             Case { { "-v" }, Action::Version, "", false },
             Case { { "--port" }, Action::Error, "", false },
             Case { { "--port=" }, Action::Error, "", false },
             Case { { "COM5" }, Action::Error, "", false },
         }) {
        const ProgramOptions options = parsed(c.arguments);
        // front() on an empty vector is undefined, so the first row needs a label of its own.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(options.action, c.action) << shown;
        EXPECT_EQ(options.port, c.port) << shown;
        EXPECT_EQ(options.exitWhenShown, c.exitWhenShown) << shown;
        // An error text is present exactly when the action is Error.
        EXPECT_EQ(options.error.empty(), c.action != Action::Error) << shown;
    }
}

TEST(ProgramOptions, AMissingPortSaysSoInEitherSpelling)
{
    EXPECT_EQ(parsed({ "--port" }).error, "Missing value after '--port'.");
    EXPECT_EQ(parsed({ "--port=" }).error, "Missing value after '--port=': name a port, for example --port=COM5.");
}

TEST(ProgramOptions, AdapterSelectorInEitherSpellingButNotWithAPort)
{
    using Action = ProgramOptions::Action;
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::string adapter;
    } cases[] {
        { { "--adapter", "serial:A600XYZ" }, Action::Run, "serial:A600XYZ" },
        { { "--adapter=usb:5&2" }, Action::Run, "usb:5&2" },
        { { "--adapter" }, Action::Error, "" },
        { { "--adapter=serial:A1", "--port", "COM5" }, Action::Error, "serial:A1" },
    };
    // The last row is an error because a selector and a port are both given, yet the selector
    // already read, "serial:A1", stays in the result.
    for (const auto& c : cases) {
        const ProgramOptions options = parsed(c.arguments);
        EXPECT_EQ(options.action, c.action) << c.arguments.front();
        EXPECT_EQ(options.adapter, c.adapter) << c.arguments.front();
    }
}

} // namespace
} // namespace korvan::panel::win32
