// The command line alone: what each list of words means, and which are refused.
#include "command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan::ctl {
namespace {

using Words = std::vector<std::string_view>;

struct Accepted {
    Words words;
    Command command;
    SwitchKind kind;
    std::uint8_t value;
    std::optional<std::string> port;
    bool json;
    bool probe;
};

TEST(KorvanctlCommandLine, ReadsEachCommandWithItsOptionsAnywhere)
{
    const Accepted cases[] {
        { { "status" }, Command::Status, SwitchKind::Set, 0, std::nullopt, false, false },
        { { "--port", "/dev/ttyUSB0", "status" }, Command::Status, SwitchKind::Set, 0, "/dev/ttyUSB0", false, false },
        { { "status", "--port=/dev/pts/3", "--json" }, Command::Status, SwitchKind::Set, 0, "/dev/pts/3", true, false },
        { { "list", "--probe", "--json" }, Command::List, SwitchKind::Set, 0, std::nullopt, true, true },
        { { "on", "pin1", "kline" }, Command::Switch, SwitchKind::On, 0x0A, std::nullopt, false, false },
        { { "on", "pin9", "pin9" }, Command::Switch, SwitchKind::On, 0x04, std::nullopt, false, false },
        { { "off", "0", "--port", "COM3", "5" }, Command::Switch, SwitchKind::Off, 0x21, "COM3", false, false },
        { { "off", "pin15", "ddl-tx", "ddl-clk" }, Command::Switch, SwitchKind::Off, 0x31, std::nullopt, false, false },
        { { "set", "0x3F" }, Command::Switch, SwitchKind::Set, 0x3F, std::nullopt, false, false },
        { { "set", "0Xc0" }, Command::Switch, SwitchKind::Set, 0xC0, std::nullopt, false, false },
        { { "set", "255" }, Command::Switch, SwitchKind::Set, 0xFF, std::nullopt, false, false },
        { { "set", "010" }, Command::Switch, SwitchKind::Set, 10, std::nullopt, false, false },
        { { "set", "0" }, Command::Switch, SwitchKind::Set, 0, std::nullopt, false, false },
        { { "on", "--help" }, Command::Help, SwitchKind::Set, 0, std::nullopt, false, false },
        { { "bogus", "--version" }, Command::Version, SwitchKind::Set, 0, std::nullopt, false, false },
    };
    for (const Accepted& c : cases) {
        const auto parsed = parseCommandLine(c.words);
        SCOPED_TRACE(testing::PrintToString(c.words));
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed)) << std::get<UsageError>(parsed).message;
        const Invocation& invocation = std::get<Invocation>(parsed);
        EXPECT_EQ(invocation.command, c.command);
        if (c.command == Command::Switch) {
            EXPECT_EQ(invocation.change.kind, c.kind);
            EXPECT_EQ(invocation.change.value, c.value);
        }
        EXPECT_EQ(invocation.port, c.port);
        EXPECT_EQ(invocation.json, c.json);
        EXPECT_EQ(invocation.probe, c.probe);
    }
}

TEST(KorvanctlCommandLine, RefusesWhatItCannotRead)
{
    const Words cases[] {
        {},
        { "--json" },
        { "bogus" },
        { "on" },
        { "on", "pin2" },
        { "on", "6" },
        { "on", "7" },
        { "off", "PIN1" },
        { "off", "pin1", "k-line" },
        { "set" },
        { "set", "1", "2" },
        { "set", "0x100" },
        { "set", "256" },
        { "set", "0x" },
        { "set", "" },
        { "set", "-1" },
        { "set", "+1" },
        { "set", " 1" },
        { "set", "0x1g" },
        { "set", "0x-1" },
        { "set", "1.0" },
        { "status", "extra" },
        { "list", "--port", "/dev/ttyUSB0" },
        { "status", "--probe" },
        { "status", "--port" },
        { "--port=", "status" },
        { "--json=yes", "status" },
        { "-j", "status" },
        { "--bogus", "status" },
        { "--bogus", "--help" },
    };
    for (const Words& words : cases) {
        const auto parsed = parseCommandLine(words);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << testing::PrintToString(words);
        EXPECT_FALSE(std::get<UsageError>(parsed).message.empty());
    }
}

} // namespace
} // namespace korvan::ctl
