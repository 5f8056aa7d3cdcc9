/*
 * Drives the simulated adapter from the far side of its pseudo-terminal, as a client program
 * would. A RawPort opens the adapter's slave path, sends request frames and compares the bytes
 * that come back, while the adapter object is asked what it recorded. Replies and records are
 * checked apart, because a frame can be recorded without being answered. Where no reply is due,
 * waitForFrames() is what tells a test that the adapter has taken the bytes in.
 */
#include "sim/simulated_adapter.h"

#include "raw_port.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

namespace korvan::sim {
namespace {

using namespace std::chrono_literals;
using testing::RawPort;
using Bytes = std::vector<std::uint8_t>;

// The head holds the command and the payload length; resize() then fills the payload with the
// zeros that a valid request needs.
Bytes identifyRequest()
{
    Bytes request { link::CmdIdentify, link::IdentifyPayloadLength };
    request.resize(link::FrameHeadLength + link::IdentifyPayloadLength, 0);
    return request;
}

// Command, payload length 3, then the payload as an adapter with default settings sends it.
const Bytes IdentifyReply { 0x59, 0x03, 0x00, 0x20, 0x00 };
const Bytes ReadPinsRequest { link::CmdReadPins, 0 };

// With anySpeed set, the list of speeds does not limit what is answered.
struct SpeedCase {
    const char* name;
    std::vector<std::uint32_t> listenedAt;
    std::uint32_t clientSpeed;
    bool answered;
    bool anySpeed = false;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class SpeedListening : public ::testing::TestWithParam<SpeedCase> { };

TEST_P(SpeedListening, AnswersOnlyAtListenedSpeedsButRecordsEveryFrame)
{
    const SpeedCase& c = GetParam();
    SimulatedAdapter adapter({ .speeds = c.listenedAt, .anySpeed = c.anySpeed });
    RawPort port(adapter.slavePath(), c.clientSpeed);

    port.send(identifyRequest());

    // Where no answer is due, this waits out the full 300 ms and must return nothing.
    EXPECT_EQ(port.receive(IdentifyReply.size(), 300ms), c.answered ? IdentifyReply : Bytes {});
    // Waited for before at(0), which would throw on an empty record.
    ASSERT_TRUE(adapter.waitForFrames(1, 1s));
    const ReceivedFrame frame = adapter.frames().at(0);
    EXPECT_EQ(frame.speed, c.clientSpeed);
    EXPECT_EQ(frame.bytes, identifyRequest());
}

// Silent and AnySpeed both listen at no listed speed; only the flag makes the second one answer.
INSTANTIATE_TEST_SUITE_P(Table, SpeedListening,
                         ::testing::Values(SpeedCase { "Normal", { 833333, 2000000 }, 833333, true },
                                           SpeedCase { "Fallback", { 833333, 2000000 }, 2000000, true },
                                           SpeedCase { "NotListened", { 833333, 2000000 }, 115200, false },
                                           SpeedCase { "Silent", {}, 833333, false },
                                           SpeedCase { "AnySpeed", {}, 38400, true, true }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedAdapter, WritePinsChangesTheMaskThatReadPinsReports)
{
    SimulatedAdapter adapter({ .mask = 0x0F });
    RawPort port(adapter.slavePath(), link::NormalBaud);

    port.send(ReadPinsRequest);
    EXPECT_EQ(port.receive(3, 1s), (Bytes { 0x5D, 0x01, 0x0F }));

    // The new mask replaces the old one. Were it merged into 0x0F, the result would be 0xAF and
    // not 0xA5.
    port.send({ link::CmdWritePins, 1, 0xA5 });
    EXPECT_EQ(port.receive(3, 1s), (Bytes { 0x5E, 0x01, 0xA5 }));
    EXPECT_EQ(adapter.mask(), 0xA5);

    port.send(ReadPinsRequest);
    EXPECT_EQ(port.receive(3, 1s), (Bytes { 0x5D, 0x01, 0xA5 }));
}

// The program opens and closes the port for every use; the simulator must
// outlive that, and must count bytes across reads rather than per read.
TEST(SimulatedAdapter, KeepsAnsweringAcrossReopensAndSplitRequests)
{
    SimulatedAdapter adapter;
    {
        RawPort port(adapter.slavePath(), link::NormalBaud);
        port.send(identifyRequest());
        EXPECT_EQ(port.receive(IdentifyReply.size(), 1s), IdentifyReply);
    }
    RawPort port(adapter.slavePath(), link::NormalBaud);
    const Bytes request = identifyRequest();
    port.send(Bytes(request.begin(), request.begin() + 10));
    // One frame is counted from the first opening. Ten bytes of the next request must not count as
    // a second, and the rest then completes it.
    ASSERT_FALSE(adapter.waitForFrames(2, 50ms));
    port.send(Bytes(request.begin() + 10, request.end()));
    EXPECT_EQ(port.receive(IdentifyReply.size(), 1s), IdentifyReply);
}

TEST(SimulatedAdapter, IgnoresMalformedRequests)
{
    Bytes nonZeroIdentify = identifyRequest();
    nonZeroIdentify.back() = 1;
    // The length byte and the payload shrink together, so this is a complete frame that is only of
    // the wrong length.
    Bytes shortIdentify = identifyRequest();
    shortIdentify[1] = link::IdentifyPayloadLength - 1;
    shortIdentify.pop_back();
    const std::vector<Bytes> malformed {
        nonZeroIdentify, shortIdentify, { link::CmdReadPins, 1, 0x00 }, { link::CmdWritePins, 0 }, { 0x42, 0 }
    };

    SimulatedAdapter adapter;
    RawPort port(adapter.slavePath(), link::NormalBaud);
    for (const Bytes& request : malformed) {
        SCOPED_TRACE(::testing::PrintToString(request));
        port.send(request);
        // A valid request follows on the same port, so a reply to the malformed one would arrive
        // first and be seen. The mask of 0x00 also shows that the empty write changed nothing.
        port.send(ReadPinsRequest);
        // The first bytes back must be the read pins reply.
        EXPECT_EQ(port.receive(3, 1s), (Bytes { 0x5D, 0x01, 0x00 }));
    }
}

// Bytes that cannot start a request (a modem probe from another program, a
// request cut short) are passed over one by one, so the next request is
// found at once and answered.
TEST(SimulatedAdapter, FindsTheNextRequestAfterGarbage)
{
    // The last two rows could swallow the request that follows. The identify head promises five
    // bytes and brings two; the write command at the end would take the next request's 0x5D for
    // its length.
    const std::vector<Bytes> garbage {
        { 'A', 'T', '\r' },
        { 'A', 'T', 'Z', '\r', '\n' },
        { link::CmdIdentify, 5, 0, 0 },
        { 0x00, 0xFF, link::CmdWritePins },
    };
    SimulatedAdapter adapter({ .mask = 0x21 });
    RawPort port(adapter.slavePath(), link::NormalBaud);
    for (const Bytes& junk : garbage) {
        SCOPED_TRACE(::testing::PrintToString(junk));
        port.send(junk);
        port.send(ReadPinsRequest);
        EXPECT_EQ(port.receive(3, 1s), (Bytes { 0x5D, 0x01, 0x21 }));
    }
}

// The adapter is declared before the port, which needs its slave path to open.
class Misbehaviour : public ::testing::Test {
protected:
    SimulatedAdapter adapter;
    RawPort port { adapter.slavePath(), link::NormalBaud };

    // Asks for one byte more than expected, so that a surplus byte shows. When there is none, the
    // call lasts the full 300 ms.
    Bytes identify(std::size_t expectedLength)
    {
        port.send(identifyRequest());
        return port.receive(expectedLength + 1, 300ms);
    }
};

TEST_F(Misbehaviour, CutReplyStopsAfterTheHeadAndLapses)
{
    adapter.cutNextReply();
    EXPECT_EQ(identify(2), (Bytes { 0x59, 0x03 }));
    // The second request gets a whole reply: the cut applied to one reply only.
    EXPECT_EQ(identify(5), IdentifyReply);
}

TEST_F(Misbehaviour, ForeignFrameComesFirstAndLapses)
{
    adapter.sendForeignFrameBeforeNextReply();
    EXPECT_EQ(identify(7), (Bytes { 0x42, 0x00, 0x59, 0x03, 0x00, 0x20, 0x00 }));
    EXPECT_EQ(identify(5), IdentifyReply);
}

TEST_F(Misbehaviour, SlowReplyTakesAtLeastItsDelayPerByte)
{
    adapter.slowNextReply(40ms);
    const auto start = std::chrono::steady_clock::now();
    // Sent without identify(), whose fixed wait of 300 ms would satisfy the time check even for a
    // fast reply. Five bytes at 40 ms each make at least 200 ms.
    port.send(identifyRequest());
    EXPECT_EQ(port.receive(IdentifyReply.size(), 5s), IdentifyReply);
    EXPECT_GE(std::chrono::steady_clock::now() - start, IdentifyReply.size() * 40ms);
}

TEST_F(Misbehaviour, VanishingSendsTheHeadThenHangsUp)
{
    adapter.vanishDuringNextReply();
    port.send(identifyRequest());
    // Takes exactly the two bytes of the head, so that hangsUp() meets the hang-up and not
    // leftover data.
    EXPECT_EQ(port.receive(2, 1s), (Bytes { 0x59, 0x03 }));
    EXPECT_TRUE(port.hangsUp(1s));
}

// A simulator serving a long soak stays small: it keeps the latest frames only.
TEST(SimulatedAdapter, KeepsTheLatestFramesOnly)
{
    SimulatedAdapter adapter;
    RawPort port(adapter.slavePath(), link::NormalBaud);
    // An identify request with a payload that is not all zero gets no reply to pile up unread.
    const auto unanswered = [](std::size_t k) {
        Bytes request = identifyRequest();
        // Setting the lowest bit keeps this byte from being zero, even for k = 0 or 256. The next
        // byte carries the higher part of k, so 256 gives 1, 1.
        request[2] = static_cast<std::uint8_t>(k | 1);
        request[3] = static_cast<std::uint8_t>(k >> 8);
        return request;
    };
    constexpr std::size_t Batch = 50;
    // Rounds down to whole batches and adds two, so more is sent than is kept: if KeptFrames were
    // 120, this would be 200.
    const std::size_t sent = (KeptFrames / Batch + 2) * Batch;
    for (std::size_t i = 0; i < sent; i += Batch) {
        Bytes requests;
        for (std::size_t k = i; k < i + Batch; ++k) {
            const Bytes request = unanswered(k);
            requests.insert(requests.end(), request.begin(), request.end());
        }
        port.send(requests);
        // Waits for each batch to be taken in before the next, since RawPort::send() throws if the
        // terminal cannot accept all the bytes. The count covers dropped frames too, or it could
        // not pass KeptFrames.
        ASSERT_TRUE(adapter.waitForFrames(i + Batch, 2s));
    }

    const auto frames = adapter.frames();
    ASSERT_EQ(frames.size(), KeptFrames);
    // Frames are numbered from 0, so the oldest one kept is sent - KeptFrames and the newest is
    // sent - 1.
    EXPECT_EQ(frames.front().bytes, unanswered(sent - KeptFrames));
    EXPECT_EQ(frames.back().bytes, unanswered(sent - 1));
}

// The korvan-sim program keeps no record: it still answers and counts every frame.
TEST(SimulatedAdapter, KeepingNoFramesStillAnswersAndCounts)
{
    SimulatedAdapter adapter({ .keptFrames = 0 });
    RawPort port(adapter.slavePath(), link::NormalBaud);
    for (int i = 0; i < 3; ++i) {
        port.send(identifyRequest());
        EXPECT_EQ(port.receive(IdentifyReply.size(), 1s), IdentifyReply);
    }
    // The count reaches 3 although the record stays empty, so waiting works without any kept
    // frames.
    EXPECT_TRUE(adapter.waitForFrames(3, 1s));
    EXPECT_TRUE(adapter.frames().empty());
}

TEST(SimulatedAdapter, LogsEachFrameWithItsSpeed)
{
    char dir[] = "/tmp/korvan-sim-log-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::filesystem::path logPath = std::filesystem::path(dir) / "frames.log";
    {
        // The inner block destroys the adapter before its log is read.
        SimulatedAdapter adapter({}, { .log = logPath });
        RawPort port(adapter.slavePath(), link::FallbackBaud);
        port.send(ReadPinsRequest);
        // The reply shows that the first frame was handled at the old speed; only then may the
        // speed change.
        ASSERT_EQ(port.receive(3, 1s).size(), 3u);
        port.setSpeed(115200);
        port.send({ link::CmdWritePins, 1, 0xC3 });
        ASSERT_TRUE(adapter.waitForFrames(2, 1s));
    }
    std::ifstream log(logPath);
    std::string first, second, extra;
    std::getline(log, first);
    std::getline(log, second);
    // Each line holds a time with six decimals, the speed in decimal, and the frame's bytes in
    // hexadecimal.
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(\d+\.\d{6} 2000000 5d 00)"))) << first;
    EXPECT_TRUE(std::regex_match(second, std::regex(R"(\d+\.\d{6} 115200 5e 01 c3)"))) << second;
    EXPECT_FALSE(std::getline(log, extra));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace korvan::sim
