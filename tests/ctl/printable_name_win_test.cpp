// Port names in text as a Windows user reads them: as they are, device paths
// and every script included, with only what would break the line replaced.
#include "ctl/report_format.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan::ctl {
namespace {

using discovery::Variant;

TEST(KorvanctlReportFormat, PrintableNamesShowAsTheyAreButForControlCharacters)
{
    const std::pair<std::string, std::string> cases[] {
        { "COM5", "COM5" },
        { R"(\\.\COM5)", R"(\\.\COM5)" }, // a device path, not a shell word
        { "it's COM 5", "it's COM 5" },
        { "COM\xc3\x84\xd0\x96\xe2\x82\xac", "COM\xc3\x84\xd0\x96\xe2\x82\xac" }, // Ä, Ж, €: other scripts as they are
        { "a\nb", "a<U+000A>b" },
        { "\x1b[2J\x7f", "<U+001B>[2J<U+007F>" },
        { std::string("\0\t\r", 3), "<U+0000><U+0009><U+000D>" },
        { "\xc2\x9b"
          "1m\xc2\xa0",
          "<U+009B>1m\xc2\xa0" },                 // C1 CSI replaced, NBSP kept
        { "\xff\xc3(", "<0xFF><0xC3>(" },         // bytes outside UTF-8
        { "\xed\xa0\x80", "<0xED><0xA0><0x80>" }, // a surrogate is no UTF-8
    };
    for (const auto& [name, printed] : cases)
        EXPECT_EQ(printableName(name), printed) << testing::PrintToString(name);
}

// A newline in a name must not forge report lines of its own.
TEST(KorvanctlReportFormat, ANameIsOneLineOfText)
{
    const std::string forged = "COM5\nfirmware 0xffff\nmask 0xff";
    const std::string state = formatState({ forged, 0x2000, 0x00 }, false);
    EXPECT_EQ(state.substr(0, state.find('\n')), "port COM5<U+000A>firmware 0xffff<U+000A>mask 0xff");
    EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 9);

    const ListedCandidate listed[] { { { Variant::Bridge, forged },
                                       ProbeOutcome { std::nullopt, forged + ": gone" } } };
    EXPECT_EQ(formatCandidates(listed, false),
              "bridge COM5<U+000A>firmware 0xffff<U+000A>mask 0xff  serial -  usb -  error: COM5<U+000A>firmware "
              "0xffff<U+000A>mask 0xff: gone\n");
}

} // namespace
} // namespace korvan::ctl
