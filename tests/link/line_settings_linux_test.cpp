// LineSettings as termios2, from a port a terminal program left in every
// mode the link must undo.
#include "link/line_settings_linux.h"
#include "link/protocol.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>

namespace korvan::link {
namespace {

termios2 leftByATerminal()
{
    termios2 tio {};
    tio.c_iflag = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
    tio.c_cflag = B9600 | (B9600 << IBSHIFT) | CS5 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
    tio.c_ispeed = tio.c_ospeed = 9600;
    tio.c_cc[VINTR] = 3;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 5;
    return tio;
}

struct Case {
    const char* name;
    LineSettings line;
    tcflag_t framing; // the expected CSIZE, PARENB, PARODD, CSTOPB and CRTSCTS bits
    tcflag_t input;   // the expected IXON, IXOFF and INPCK bits
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LinuxLineSettings : public ::testing::TestWithParam<Case> { };

TEST_P(LinuxLineSettings, MakeARawLineWithExactlyTheseSettings)
{
    const Case& c = GetParam();
    termios2 tio = leftByATerminal();

    makeRaw(tio, c.line);

    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS), c.framing);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | INPCK), c.input);
    EXPECT_EQ(tio.c_iflag & ~(IXON | IXOFF | INPCK), 0u) << "input processing left on";
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag, 0u);
    // Any speed in bit/s, both ways, instead of a Bnnn code.
    EXPECT_EQ(tio.c_cflag & CBAUD, tcflag_t(BOTHER));
    EXPECT_EQ((tio.c_cflag >> IBSHIFT) & CBAUD, tcflag_t(BOTHER));
    EXPECT_EQ(tio.c_ispeed, c.line.bitsPerSecond);
    EXPECT_EQ(tio.c_ospeed, c.line.bitsPerSecond);
    // No modem control: a hang-up at the close would drop DTR behind the link's back.
    EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD | HUPCL), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(tio.c_cc[VMIN], 1);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    EXPECT_EQ(tio.c_cc[VINTR], 3) << "what LineSettings does not name is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinuxLineSettings,
    ::testing::Values(
        Case { "AdapterLine", { .bitsPerSecond = NormalBaud }, CS8, 0 },
        Case { "FallbackSpeed", { .bitsPerSecond = FallbackBaud }, CS8, 0 },
        Case { "SevenOddTwo",
               { .bitsPerSecond = 9600, .dataBits = 7, .parity = Parity::Odd, .stopBits = StopBits::Two },
               CS7 | PARENB | PARODD | CSTOPB,
               INPCK },
        Case { "EvenParity", { .bitsPerSecond = 9600, .parity = Parity::Even }, CS8 | PARENB, INPCK },
        Case { "RtsCts", { .bitsPerSecond = 9600, .flowControl = FlowControl::RtsCts }, CS8 | CRTSCTS, 0 },
        Case { "XonXoff", { .bitsPerSecond = 9600, .flowControl = FlowControl::XonXoff }, CS8, IXON | IXOFF }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvan::link
