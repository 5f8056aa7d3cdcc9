// The command line alone: what each list of words means, and which are refused.
#include "ctl/command_line.h"
#include "ctl/report_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace korvan::ctl {
namespace {

using Words = std::vector<std::string_view>;

// One row: the words given and the fields the parsed Invocation must carry. Rows that switch
// nothing still fill in kind and value, with Set and 0, but the loop compares those two for
// Command::Switch alone. An empty port means that no --port was given.
struct Accepted {
    Words words;
    Command command;
    SwitchKind kind;
    std::uint8_t value;
    std::optional<std::string> port;
    bool json;
    bool probe;
};

// Options may stand before, between or after the other words: "off 0 --port COM3 5" takes COM3 as
// the port and still reads 0 and 5 as lines. Help and version win over an unknown command ("bogus
// --version") and over a bad option that follows them ("status -h --bogus"). The reverse order,
// "--bogus --help", is an error and stands among the refused rows further down.
TEST(KorvanctlCommandLine, ReadsEachCommandWithItsOptionsAnywhere)
{
    // The expected value ORs one bit for each named line: pin15 0x01, kline 0x02, pin9 0x04, pin1
    // 0x08, ddl-tx 0x10, ddl-clk 0x20. So pin1 with kline gives 0x0A, and pin9 named twice is
    // still 0x04. Bare numbers after on or off are bit positions: 0 and 5 give 0x01 | 0x20 = 0x21.
    // After set the number is the mask itself, and a leading zero does not make it octal: 010 is
    // 10.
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
        { { "set", "0X2a" }, Command::Switch, SwitchKind::Set, 0x2A, std::nullopt, false, false },
        { { "set", "63" }, Command::Switch, SwitchKind::Set, 0x3F, std::nullopt, false, false },
        { { "set", "010" }, Command::Switch, SwitchKind::Set, 10, std::nullopt, false, false },
        { { "set", "0" }, Command::Switch, SwitchKind::Set, 0, std::nullopt, false, false },
        { { "on", "--help" }, Command::Help, SwitchKind::Set, 0, std::nullopt, false, false },
        { { "bogus", "--version" }, Command::Version, SwitchKind::Set, 0, std::nullopt, false, false },
        { { "-h" }, Command::Help, SwitchKind::Set, 0, std::nullopt, false, false },
        { { "help" }, Command::Help, SwitchKind::Set, 0, std::nullopt, false, false },
        { { "status", "-h", "--bogus" }, Command::Help, SwitchKind::Set, 0, std::nullopt, false, false },
        // Line names as people type them: any case, and as the pictures print them.
        { { "on", "PIN1", "Pin9" }, Command::Switch, SwitchKind::On, 0x0C, std::nullopt, false, false },
        { { "off", "DDL-TX", "DDL-CLK", "PIN15" }, Command::Switch, SwitchKind::Off, 0x31, std::nullopt, false, false },
        { { "on", "K-LINE" }, Command::Switch, SwitchKind::On, 0x02, std::nullopt, false, false },
        { { "on", "K-LINE-TX", "kline-tx", "k-line" },
          Command::Switch,
          SwitchKind::On,
          0x02,
          std::nullopt,
          false,
          false },
        { { "on", "KLINE" }, Command::Switch, SwitchKind::On, 0x02, std::nullopt, false, false },
    };
    for (const Accepted& c : cases) {
        const auto parsed = parseCommandLine(c.words);
        SCOPED_TRACE(testing::PrintToString(c.words));
        // On a successful parse the get for the failure text would throw, but gtest evaluates what
        // is streamed only when the assertion fails. It must be an ASSERT, since the get on the
        // next line needs an Invocation to be there.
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

TEST(KorvanctlCommandLine, ReadsTheAdapterSelector)
{
    using Key = discovery::AdapterSelector::Key;
    // The text before the first colon picks the key, with usb standing for Key::Location, and the
    // rest is the value, later colons included: "serial:usb:1" is the serial "usb:1". Text without
    // a prefix, such as COM4, is taken as a port.
    const struct {
        Words words;
        Key key;
        std::string value;
    } cases[] {
        { { "--adapter", "serial:A600XYZ", "status" }, Key::Serial, "A600XYZ" },
        { { "on", "pin1", "--adapter=usb:1-2.3" }, Key::Location, "1-2.3" },
        { { "--adapter", "port:/dev/ttyUSB1", "status" }, Key::Port, "/dev/ttyUSB1" },
        { { "--adapter", "COM4", "status" }, Key::Port, "COM4" },
        { { "--adapter", "serial:usb:1", "status" }, Key::Serial, "usb:1" },
    };
    for (const auto& c : cases) {
        const auto parsed = parseCommandLine(c.words);
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed)) << std::get<UsageError>(parsed).message;
        const auto& adapter = std::get<Invocation>(parsed).adapter;
        // The selector is optional, so an empty one has to end the test here, before the two
        // checks below dereference it.
        ASSERT_TRUE(adapter) << testing::PrintToString(c.words);
        EXPECT_EQ(adapter->key, c.key);
        EXPECT_EQ(adapter->value, c.value);
    }
}

TEST(KorvanctlCommandLine, RefusesWhatItCannotRead)
{
    // Many rows sit just past an accepted spelling. Command words are case-sensitive (STATUS)
    // although line names are not. Lines end at bit 5, so 6 fails, and masks end at 0x3F, so 0x40
    // fails. An option given twice fails even when both values agree, and a later --help does not
    // rescue it. In "--adapter status" the word status becomes the option's value, which leaves no
    // command. list takes neither --port nor --adapter, and those two exclude each other.
    const Words cases[] {
        {},
        { "--json" },
        { "bogus" },
        { "on" },
        { "on", "pin2" },
        { "on", "6" },
        { "on", "7" },
        { "on", "k_line" },
        { "on", "k-line-rx" },
        { "STATUS" },
        { "help", "on" },
        { "--port", "COM3", "--port", "COM4", "status" },
        { "--port=COM3", "status", "--port=COM3" },
        { "--port", "COM3", "--port", "COM3", "--help" },
        { "set" },
        { "set", "1", "2" },
        { "set", "0x100" },
        { "set", "256" },
        { "set", "0x40" }, // bits 6 and 7 carry no line
        { "set", "0xC5" },
        { "set", "255" },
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
        { "-H", "status" },
        { "--bogus", "status" },
        { "--bogus", "--help" },
        { "--adapter", "status" },
        { "status", "--adapter" },
        { "--adapter=serial:", "status" },
        { "--adapter", "usb:", "status" },
        { "--adapter", "serial:A1", "--adapter", "serial:A1", "status" },
        { "--adapter", "serial:A1", "--port", "COM3", "status" },
        { "list", "--adapter", "serial:A1" },
    };
    for (const Words& words : cases) {
        const auto parsed = parseCommandLine(words);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed)) << testing::PrintToString(words);
        EXPECT_FALSE(std::get<UsageError>(parsed).message.empty());
    }
}

TEST(KorvanctlCommandLine, ReadsHowLongToWaitForABusyPort)
{
    using std::chrono::milliseconds;
    // Seconds become whole milliseconds, with digits past the third decimal dropped: 1.2345 gives
    // 1234. 010 is ten seconds, not octal eight. No --wait leaves the optional empty, which must
    // stay distinct from --wait 0, a wait of zero milliseconds.
    const std::pair<Words, std::optional<milliseconds>> accepted[] {
        { { "status" }, std::nullopt },
        { { "--wait", "2", "status" }, milliseconds(2000) },
        { { "on", "pin1", "--wait=0.5" }, milliseconds(500) },
        { { "--wait", "0", "list", "--probe" }, milliseconds(0) },
        { { "--wait", "1.2345", "status" }, milliseconds(1234) },
        { { "--wait", "010", "status" }, milliseconds(10'000) },
        { { "--wait", "86400", "status" }, milliseconds(86'400'000) },
    };
    for (const auto& [words, wait] : accepted) {
        SCOPED_TRACE(testing::PrintToString(words));
        const auto parsed = parseCommandLine(words);
        ASSERT_TRUE(std::holds_alternative<Invocation>(parsed)) << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<Invocation>(parsed).wait, wait);
    }
    // The number needs a digit on both sides of its point and takes no sign, hex prefix or
    // exponent. 86400 seconds, one day, is accepted above, so 86400.5 shows that the fraction
    // counts towards the limit too. As with the other options, a second --wait is an error.
    for (const Words& words : std::initializer_list<Words> { { "status", "--wait" },
                                                             { "--wait", "-1", "status" },
                                                             { "--wait", "1.", "status" },
                                                             { "--wait", ".5", "status" },
                                                             { "--wait", "0x10", "status" },
                                                             { "--wait", "1e3", "status" },
                                                             { "--wait", "86400.5", "status" },
                                                             { "--wait", "1", "--wait", "2", "status" } }) {
        SCOPED_TRACE(testing::PrintToString(words));
        EXPECT_TRUE(std::holds_alternative<UsageError>(parseCommandLine(words)));
    }
}

// A word quoted back in a message reaches the terminal as text only: in the
// form a user of the system reads names in (on POSIX, quoted as a shell reads
// it back), whatever control characters it holds.
TEST(KorvanctlCommandLine, QuotesEveryWordItEchoesAsNamesArePrinted)
{
    // The rows put control bytes into each kind of word: a line name, a mask, an extra word, an
    // option's value, an option's name and a command. The last literal is split because a hex
    // escape takes in every hex digit after it: written in one piece, \x9b followed by the a of
    // "atus" would be read as \x9ba.
    const std::pair<Words, std::string_view> cases[] {
        { { "on", "\x1b[2Jpin1" }, "\x1b[2Jpin1" },
        { { "set", "1\n2" }, "1\n2" },
        { { "status", "it's" }, "it's" },
        { { "--wait", "\r9", "status" }, "\r9" },
        { { "--js\x07n", "status" }, "--js\x07n" },
        { { "st\x9b"
            "atus" },
          "st\x9b"
          "atus" },
    };
    for (const auto& [words, echoed] : cases) {
        // The expected text comes from printableName itself, so the test holds on each platform
        // whatever quoting style is used there. It checks that the message uses that form, not
        // what the form looks like.
        const std::string shown = printableName(echoed);
        SCOPED_TRACE(testing::PrintToString(words));
        const auto parsed = parseCommandLine(words);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        const std::string& message = std::get<UsageError>(parsed).message;
        EXPECT_NE(message.find(shown), std::string::npos) << message;
        // A message may span several lines, so newline is the one control character let through;
        // the "1\n2" row therefore rests on the search for its printed form above. The cast makes
        // byte 0x9b count as 155 whether or not plain char is signed.
        EXPECT_FALSE(std::any_of(message.begin(), message.end(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || static_cast<unsigned char>(c) >= 0x7F;
        })) << message;
    }
}

// An unknown word is answered with the words that would have been taken and,
// when one is a typo or two away, that one.
TEST(KorvanctlCommandLine, AnswersAnUnknownWordWithTheValidOnesAndTheNearest)
{
    // One refused command line and three fragments its message is searched for. named and
    // suggested carry their single quotes, so a bare mention of the word in the message is not
    // enough.
    struct Refused {
        Words words;
        std::string_view named;     // the word quoted back
        std::string_view suggested; // empty: no suggestion
        std::string_view listed;    // one of the valid words listed
    };
    // "pin16" is one edit from pin15, and "k-lin" is two from kline: drop the hyphen, add the e.
    // "pin2" is as near to pin9 as to pin1, and pin1, listed first, is the one expected. "STATUS"
    // differs from status in all six letters, so the distance has to ignore case even though the
    // command itself is refused for it. The full list of lines in the "zzz" row runs in bit order,
    // from pin15 at bit 0 to ddl-clk at bit 5.
    const Refused cases[] {
        { { "on", "pin16" }, "'pin16'", "'pin15'", "ddl-clk" },
        { { "on", "pin2" }, "'pin2'", "'pin1'", "kline" },
        { { "off", "k-lin" }, "'k-lin'", "'kline'", "pin9" },
        { { "off", "DDL_TX" }, "'DDL_TX'", "'ddl-tx'", "pin15" },
        { { "on", "pin1", "zzz" }, "'zzz'", "", "pin15, kline, pin1, pin9, ddl-tx, ddl-clk" },
        { { "on", "6" }, "'6'", "", "bit number" },
        { { "of", "pin1" }, "'of'", "'off'", "status" },
        { { "stat" }, "'stat'", "'status'", "list" },
        { { "STATUS" }, "'STATUS'", "'status'", "help" },
        { { "bogus" }, "'bogus'", "", "list, status, on, off, set, help" },
        { { "--prot", "COM3", "status" }, "'--prot'", "'--port'", "--json" },
        { { "--jsn", "status" }, "'--jsn'", "'--json'", "--version" },
        { { "--verbose", "status" }, "'--verbose'", "", "--probe" },
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const auto parsed = parseCommandLine(c.words);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        const std::string& message = std::get<UsageError>(parsed).message;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        // Without a near word the whole phrase has to be missing; a search for an empty suggestion
        // would match in any message and prove nothing.
        if (c.suggested.empty())
            EXPECT_EQ(message.find("did you mean"), std::string::npos) << message;
        else
            EXPECT_NE(message.find("did you mean " + std::string(c.suggested)), std::string::npos) << message;
        EXPECT_NE(message.find(c.listed), std::string::npos) << message;
    }
}

} // namespace
} // namespace korvan::ctl
