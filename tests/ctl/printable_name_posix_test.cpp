// Port names in text as a POSIX shell user reads them back.
#include "ctl/report_format.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan::ctl {
namespace {

using discovery::Variant;

TEST(KorvanctlReportFormat, PrintableNamesAreQuotedAsAShellReadsThemBack)
{
    const std::pair<std::string, std::string> cases[] {
        { "/dev/ttyUSB0", "/dev/ttyUSB0" },
        { "COM3", "COM3" },
        { "/dev/serial/by-id/usb-Prolific_0 x", "/dev/serial/by-id/usb-Prolific_0 x" },
        { "/dev/caf\xc3\xa9", "/dev/caf\xc3\xa9" },
        { "a\nb", R"($'a\nb')" },
        { "\x1b[2J\x7f", R"($'\033[2J\177')" },
        { "it's\\", R"($'it\'s\\')" },
        { std::string("\0\t\r", 3), R"($'\000\t\r')" },
        { "\xff\xc3", R"($'\377\303')" }, // bytes outside UTF-8
        { "\xc2\x9b"
          "1m\xc2\xa0",
          "$'\\302\\2331m\xc2\xa0'" }, // C1 CSI escaped, NBSP kept
    };
    for (const auto& [name, printed] : cases)
        EXPECT_EQ(printableName(name), printed) << testing::PrintToString(name);
}

// A newline in a name must not forge report lines of its own.
TEST(KorvanctlReportFormat, ANameIsOneLineOfText)
{
    const std::string forged = "/tmp/x\nfirmware 0xffff\nmask 0xff";
    const std::string state = formatState({ forged, 0x2000, 0x00 }, false);
    EXPECT_EQ(state.substr(0, state.find('\n')), R"(port $'/tmp/x\nfirmware 0xffff\nmask 0xff')");
    EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 9);

    const ListedCandidate listed[] { { { Variant::Bridge, forged },
                                       ProbeOutcome { std::nullopt, forged + ": gone" } } };
    EXPECT_EQ(
        formatCandidates(listed, false),
        R"(bridge $'/tmp/x\nfirmware 0xffff\nmask 0xff'  serial -  usb -  error: $'/tmp/x\nfirmware 0xffff\nmask 0xff: gone')"
        "\n");
    EXPECT_EQ(formatState({ forged, 0x2000, 0x00 }, true).find(R"("port":"/tmp/x\nfirmware)"), 1u);
}

} // namespace
} // namespace korvan::ctl
