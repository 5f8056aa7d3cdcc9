// The link on a real pseudo-terminal: the port under test on the slave side,
// the simulated adapter on the master side, with the system's own tty layer,
// speeds and exclusivity in between.
#include "link/adapter_link.h"
#include "sim/simulated_adapter.h"

#include <gtest/gtest.h>

#include <chrono>

namespace korvan::link {
namespace {

using enum ResultCode;

using sim::AdapterBehaviour;
using sim::SimulatedAdapter;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

struct Sent {
    std::uint32_t speed;
    std::uint8_t command;
};

std::vector<Sent> sentFrames(const SimulatedAdapter& adapter)
{
    std::vector<Sent> sent;
    for (const auto& frame : adapter.frames())
        sent.push_back({ frame.speed, frame.bytes.at(0) });
    return sent;
}

bool operator==(const Sent& a, const Sent& b) { return a.speed == b.speed && a.command == b.command; }

void PrintTo(const Sent& s, std::ostream* os)
{
    *os << std::hex << "0x" << int(s.command) << "@" << std::dec << s.speed;
}

Bytes head(const AdapterLink& link, std::size_t n) { return Bytes(link.ReplyBuf.begin(), link.ReplyBuf.begin() + n); }

TEST(LinkOverPty, IdentifiesAtTheNormalSpeedAndReadsTheLines)
{
    SimulatedAdapter adapter({ .firmware = 0x2345, .mask = 0x15 });
    AdapterLink link;

    EXPECT_EQ(link.OpenCOMP(adapter.slavePath(), Identify::Yes), LinkOk);
    link.CloseCOMP();

    EXPECT_EQ(link.FirmwareVersion, 0x2345);
    EXPECT_EQ(head(link, 3), (Bytes { CmdReadPins, 1, 0x15 }));
    EXPECT_EQ(sentFrames(adapter), (std::vector<Sent> { { NormalBaud, CmdIdentify }, { NormalBaud, CmdReadPins } }));
}

TEST(LinkOverPty, FallsBackToTheSecondSpeedAndReturnsToTheFirst)
{
    SimulatedAdapter adapter({ .firmware = 0x1001, .speeds = { FallbackBaud } });
    AdapterLink link;

    EXPECT_EQ(link.OpenCOMP(adapter.slavePath(), Identify::Yes), LinkOk);
    link.CloseCOMP();

    EXPECT_EQ(link.FirmwareVersion, 0x1001);
    EXPECT_EQ(sentFrames(adapter),
              (std::vector<Sent> {
                  { NormalBaud, CmdIdentify }, { FallbackBaud, CmdIdentify }, { NormalBaud, CmdReadPins } }));
}

TEST(LinkOverPty, SilentAdapterCostsTwoExchangesAndGetsNoStatusRequest)
{
    SimulatedAdapter adapter({ .speeds = {} });
    AdapterLink link;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.OpenCOMP(adapter.slavePath(), Identify::Yes), LinkNoAnswer);
    const auto took = std::chrono::steady_clock::now() - start;
    link.CloseCOMP();

    EXPECT_EQ(link.FirmwareVersion, 0);
    EXPECT_EQ(sentFrames(adapter), (std::vector<Sent> { { NormalBaud, CmdIdentify }, { FallbackBaud, CmdIdentify } }));
    // Twelve read attempts of 100 ms each, and no more than a generous margin.
    EXPECT_GE(took, 1150ms);
    EXPECT_LT(took, 3s);
}

TEST(LinkOverPty, AFrameWithAnotherCodeIsPassedOver)
{
    SimulatedAdapter adapter;
    adapter.sendForeignFrameBeforeNextReply();
    AdapterLink link;

    EXPECT_EQ(link.OpenCOMP(adapter.slavePath(), Identify::Yes), LinkOk);
    link.CloseCOMP();
    EXPECT_EQ(link.FirmwareVersion, 0x2000);
    EXPECT_EQ(adapter.frames().size(), 2u);
}

TEST(LinkOverPty, ControlCharactersPassUnchanged)
{
    // CR LF in the firmware word, then XOFF, XON and ^C as line masks.
    SimulatedAdapter adapter({ .firmware = 0x0D0A, .mask = 0x13 });
    AdapterLink link;
    ASSERT_EQ(link.OpenCOMP(adapter.slavePath(), Identify::Yes), LinkOk);
    EXPECT_EQ(link.FirmwareVersion, 0x0D0A);
    EXPECT_EQ(head(link, 3), (Bytes { CmdReadPins, 1, 0x13 }));

    for (std::uint8_t mask : { 0x11, 0x03 }) {
        EXPECT_TRUE(link.WriteBUFCAN(CmdWritePins, 1, { &mask, 1 }));
        EXPECT_TRUE(link.WriteBUFCAN(CmdReadPins, 0, {}));
        EXPECT_EQ(head(link, 3), (Bytes { CmdReadPins, 1, mask }));
    }
    link.CloseCOMP();
}

TEST(LinkOverPty, APortHeldOpenElsewhereCannotBeOpenedUntilItIsClosed)
{
    SimulatedAdapter adapter;
    AdapterLink holder;
    AdapterLink other;
    ASSERT_EQ(holder.OpenCOMP(adapter.slavePath(), Identify::No), LinkOk);

    EXPECT_EQ(other.OpenCOMP(adapter.slavePath(), Identify::Yes), LinkPortError);
    EXPECT_EQ(other.portFailure().error, PortError::InUse);
    EXPECT_TRUE(adapter.frames().empty());

    holder.CloseCOMP();
    EXPECT_EQ(other.OpenCOMP(adapter.slavePath(), Identify::Yes), LinkOk);
    other.CloseCOMP();
}

TEST(LinkOverPty, PathsThatAreNoPortFailAtTheOpen)
{
    const std::pair<std::string, PortError> cases[] {
        { "", PortError::NotFound },
        { "/dev/korvan-no-such-port", PortError::NotFound },
        { "/dev/null", PortError::Unsupported },
    };
    for (const auto& [path, error] : cases) {
        AdapterLink link;
        EXPECT_EQ(link.OpenCOMP(path, Identify::Yes), LinkPortError) << path;
        EXPECT_EQ(link.portFailure().error, error) << path;
        EXPECT_FALSE(link.portFailure().systemText.empty());
        EXPECT_EQ(link.CloseCOMP(), 0);
    }
}

TEST(LinkOverPty, AnAdapterVanishingMidFrameEndsTheExchangeAtOnce)
{
    SimulatedAdapter adapter;
    adapter.vanishDuringNextReply();
    AdapterLink link;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(link.OpenCOMP(adapter.slavePath(), Identify::Yes), LinkOk);
    const auto took = std::chrono::steady_clock::now() - start;
    link.CloseCOMP();

    // A hang-up fails every later read at once instead of costing its 100 ms.
    EXPECT_LT(took, 500ms);
}

} // namespace
} // namespace korvan::link
