// The link on a real pseudo-terminal: the port under test on the slave side,
// the simulated adapter on the master side, with the system's own tty layer,
// speeds and exclusivity in between.
#include "link/adapter_link.h"
#include "sim/simulated_adapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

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

Bytes wireOf(const std::optional<Frame>& frame)
{
    return frame ? Bytes(frame->wire().begin(), frame->wire().end()) : Bytes {};
}

TEST(LinkOverPty, IdentifiesAtTheNormalSpeedAndReadsTheLines)
{
    SimulatedAdapter adapter({ .firmware = 0x2345, .mask = 0x15 });
    AdapterLink link;

    const Opened opened = link.open(adapter.slavePath(), Identify::Yes);
    EXPECT_EQ(opened.result, LinkOk);
    link.close();

    EXPECT_EQ(opened.firmware, 0x2345);
    EXPECT_EQ(wireOf(opened.lineStateReply), (Bytes { CmdReadPins, 1, 0x15 }));
    EXPECT_EQ(sentFrames(adapter), (std::vector<Sent> { { NormalBaud, CmdIdentify }, { NormalBaud, CmdReadPins } }));
}

TEST(LinkOverPty, FallsBackToTheSecondSpeedAndReturnsToTheFirst)
{
    SimulatedAdapter adapter({ .firmware = 0x1001, .speeds = { FallbackBaud } });
    AdapterLink link;

    const Opened opened = link.open(adapter.slavePath(), Identify::Yes);
    EXPECT_EQ(opened.result, LinkOk);
    link.close();

    EXPECT_EQ(opened.firmware, 0x1001);
    EXPECT_EQ(sentFrames(adapter),
              (std::vector<Sent> {
                  { NormalBaud, CmdIdentify }, { FallbackBaud, CmdIdentify }, { NormalBaud, CmdReadPins } }));
}

TEST(LinkOverPty, SilentAdapterCostsTwoExchangesAndGetsNoStatusRequest)
{
    SimulatedAdapter adapter({ .speeds = {} });
    AdapterLink link;

    const auto start = std::chrono::steady_clock::now();
    const Opened opened = link.open(adapter.slavePath(), Identify::Yes);
    EXPECT_EQ(opened.result, LinkNoAnswer);
    const auto took = std::chrono::steady_clock::now() - start;
    link.close();

    EXPECT_EQ(opened.firmware, 0);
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

    const Opened opened = link.open(adapter.slavePath(), Identify::Yes);
    EXPECT_EQ(opened.result, LinkOk);
    link.close();
    EXPECT_EQ(opened.firmware, 0x2000);
    EXPECT_EQ(adapter.frames().size(), 2u);
}

TEST(LinkOverPty, ControlCharactersPassUnchanged)
{
    // CR LF in the firmware word, then XOFF, XON and ^C as line masks.
    SimulatedAdapter adapter({ .firmware = 0x0D0A, .mask = 0x13 });
    AdapterLink link;
    const Opened opened = link.open(adapter.slavePath(), Identify::Yes);
    ASSERT_EQ(opened.result, LinkOk);
    EXPECT_EQ(opened.firmware, 0x0D0A);
    EXPECT_EQ(wireOf(opened.lineStateReply), (Bytes { CmdReadPins, 1, 0x13 }));

    for (std::uint8_t mask : { 0x11, 0x03 }) {
        EXPECT_TRUE(link.exchange(Frame(CmdWritePins, { &mask, 1 })));
        EXPECT_EQ(wireOf(link.exchange(Frame(CmdReadPins))), (Bytes { CmdReadPins, 1, mask }));
    }
    link.close();
}

// The open waits for a port another holder releases within the patience;
// past it, the failure says how long it waited and who holds the port.
TEST(LinkOverPty, ABusyPortIsWaitedForThenItsHolderNamed)
{
    SimulatedAdapter adapter;
    AdapterLink holder;
    AdapterLink other;
    ASSERT_EQ(holder.open(adapter.slavePath(), Identify::No).result, LinkOk);

    other.setBusyPatience(60ms);
    EXPECT_EQ(other.open(adapter.slavePath(), Identify::Yes).result, LinkPortError);
    EXPECT_EQ(other.portFailure().error, PortError::InUse);
    EXPECT_EQ(other.portFailure().waited, 60ms);
    EXPECT_EQ(other.portFailure().holder.rfind("process " + std::to_string(::getpid()) + " (", 0), 0u)
        << other.portFailure().holder;
    EXPECT_TRUE(adapter.frames().empty());

    other.setBusyPatience(5s);
    std::thread release([&] {
        std::this_thread::sleep_for(100ms);
        holder.close();
    });
    EXPECT_EQ(other.open(adapter.slavePath(), Identify::Yes).result, LinkOk);
    release.join();
    other.close();
}

// A line that sends a byte every 20 ms never lets a single read run out;
// each exchange still ends at its deadline, so identification (one exchange
// per speed) costs what a silent adapter's does.
TEST(LinkOverPty, ATricklingLineEndsEachExchangeAtItsDeadline)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    std::atomic<bool> stop { false };
    std::thread trickle([&] {
        while (!stop) {
            // 'A' heads a frame of 65 bytes: 1.3 s at this pace.
            [[maybe_unused]] const auto sent = ::write(master, "A", 1);
            std::this_thread::sleep_for(20ms);
        }
    });

    AdapterLink link;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.open(slave, Identify::Yes).result, LinkNoAnswer);
    const auto took = std::chrono::steady_clock::now() - start;
    link.close();
    stop = true;
    trickle.join();
    ::close(master);
    EXPECT_LT(took, 2500ms) << "two exchanges of at most 600 ms each";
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
        EXPECT_EQ(link.open(path, Identify::Yes).result, LinkPortError) << path;
        EXPECT_EQ(link.portFailure().error, error) << path;
        EXPECT_FALSE(link.portFailure().systemWords.empty());
        link.close();
    }
}

TEST(LinkOverPty, AnAdapterVanishingMidFrameEndsTheExchangeAtOnce)
{
    SimulatedAdapter adapter;
    adapter.vanishDuringNextReply();
    AdapterLink link;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(link.open(adapter.slavePath(), Identify::Yes).result, LinkOk);
    const auto took = std::chrono::steady_clock::now() - start;
    link.close();

    // A hang-up fails every later read at once instead of costing its 100 ms.
    EXPECT_LT(took, 500ms);
}

} // namespace
} // namespace korvan::link
