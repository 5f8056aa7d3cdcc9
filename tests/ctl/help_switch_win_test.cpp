// On Windows /? asks for help wherever it stands, as with every Windows tool.
#include "ctl/command_line.h"
#include "ctl/help_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan::ctl {
namespace {

TEST(KorvanctlOnWindows, SlashQuestionMarkIsHelp)
{
    for (const std::vector<std::string_view>& words : std::vector<std::vector<std::string_view>> {
             { "/?" }, { "--port", "COM5", "status", "/?" }, { "on", "/?" } }) {
        const auto parsed = parseCommandLine(words);
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed)) << words.size() << " words";
        EXPECT_EQ(std::get<Invocation>(parsed).command, Command::Help) << words.size() << " words";
    }
    EXPECT_NE(helpText().find("  -h, --help, /?    show this text\n"), std::string::npos);
}

} // namespace
} // namespace korvan::ctl
