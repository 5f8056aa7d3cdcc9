// The link's open sequence, identification and exchange, against a scripted
// port: every step can fail on cue and time-outs cost nothing.
#include "link/adapter_link.h"
#include "support/scripted_port.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan::link {
namespace {

using enum ResultCode;

using testing::ScriptedPort;
using testing::WrittenFrame;
using Bytes = std::vector<std::uint8_t>;

// Copies the frame's bytes, head and payload, into a vector, so that a mismatch is compared and
// printed byte by byte.
Bytes wireOf(const Frame& frame) { return Bytes(frame.wire().begin(), frame.wire().end()); }

// The calls a plain open makes on the port, in order. The purge comes twice, once on each side of
// setLine, which is why the failure cases below can ask for "purge" number 1 or number 2.
const std::vector<std::string> openSequence { "open", "purge", "setLine", "purge", "setWaits" };

// Builds the frame by hand instead of through Frame, so the expected bytes do not depend on the
// code under test: a two-byte head announcing 32 payload bytes, then zeros up to 2 + 32 = 34
// bytes.
Bytes identifyRequest()
{
    Bytes request { CmdIdentify, 32 };
    request.resize(34, 0);
    return request;
}

// A request without payload is still two bytes long, because the length byte is sent even when it
// is 0.
const Bytes readPinsRequest { CmdReadPins, 0 };

// Gives each test a link on a scripted port of its own. The link owns the port; the tests keep a
// plain pointer to script replies and failures beforehand and to look at the recorded calls and
// writes afterwards.
struct LinkFixture : ::testing::Test {
    LinkFixture()
    {
        auto owned = std::make_unique<ScriptedPort>();
        // Must be taken before the move below, which leaves `owned` null.
        port = owned.get();
        link = std::make_unique<AdapterLink>(std::move(owned));
    }

    // An adapter that listens at the given speeds and answers as a real one.
    void adapterAt(std::vector<std::uint32_t> speeds, std::uint16_t firmware = 0x2000, std::uint8_t mask = 0x15)
    {
        // Captures by copy, since the handler runs long after adapterAt has returned and its
        // parameters are gone.
        port->adapter = [=](ScriptedPort& p, const Bytes& request, std::uint32_t baud) {
            // A request at a speed not listed gets no bytes back, so the link sees the same
            // silence as from a deaf adapter.
            if (std::find(speeds.begin(), speeds.end(), baud) == speeds.end())
                return;
            if (request[0] == CmdIdentify)
                p.reply({ CmdIdentify, 3, 0, std::uint8_t(firmware >> 8), std::uint8_t(firmware) });
            else if (request[0] == CmdReadPins)
                p.reply({ CmdReadPins, 1, mask });
        };
    }

    // Not owned: valid only as long as `link` holds the port.
    ScriptedPort* port;
    std::unique_ptr<AdapterLink> link;
};

// With Identify::No, success says only that the port is set up: no byte is written, the firmware
// stays 0 and there is no line state, even though the result is LinkOk.
TEST_F(LinkFixture, OpenWithoutIdentifySetsTheLineUpAndSendsNothing)
{
    const Opened opened = link->open("ttyX", Identify::No);

    EXPECT_EQ(opened.result, LinkOk);

    EXPECT_EQ(port->calls, openSequence);
    // 8N1 without flow control, DTR and RTS off, whatever the port held.
    EXPECT_EQ(port->line.bitsPerSecond, NormalBaud);
    EXPECT_EQ(port->line.dataBits, 8);
    EXPECT_EQ(port->line.parity, Parity::None);
    EXPECT_EQ(port->line.stopBits, StopBits::One);
    EXPECT_EQ(port->line.flowControl, FlowControl::None);
    EXPECT_FALSE(port->line.dtrOn);
    EXPECT_FALSE(port->line.rtsOn);
    EXPECT_EQ(port->waits.read, std::chrono::milliseconds(100));
    EXPECT_EQ(port->waits.writePerByte, std::chrono::milliseconds(5));
    EXPECT_TRUE(port->writes.empty());
    EXPECT_EQ(opened.firmware, 0);
    EXPECT_FALSE(opened.lineStateReply);
    EXPECT_TRUE(port->isOpen());
}

// The parameter is the name of a port call and which occurrence of it fails, counted from 1.
class FailingOpenStep : public LinkFixture, public ::testing::WithParamInterface<std::pair<std::string, int>> { };

TEST_P(FailingOpenStep, GivesPortErrorAndLeavesThePortClosed)
{
    const auto [step, nth] = GetParam();
    port->failAt[step] = nth;

    // Identify::Yes is asked for so that the empty write list below means something: a failed
    // set-up step must stop the open before the first request goes out.
    EXPECT_EQ(link->open("ttyX", Identify::Yes).result, LinkPortError);

    EXPECT_TRUE(port->writes.empty());
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(link->portFailure().error, PortError::Unsupported);
    // A close after a failed open must be harmless, as callers may close without looking at the
    // result.
    link->close();
}

INSTANTIATE_TEST_SUITE_P(EachStep, FailingOpenStep,
                         ::testing::Values(std::make_pair("open", 1), std::make_pair("purge", 1),
                                           std::make_pair("setLine", 1), // a driver that refuses 833,333 bit/s
                                           std::make_pair("purge", 2), std::make_pair("setWaits", 1)));

// Once the port has opened, a device that hangs up or fails is the adapter
// gone (no answer), never a port that would not open.
TEST_F(LinkFixture, ADeviceFailingAfterTheOpenIsTheAdapterGone)
{
    for (const auto& [step, nth] :
         { std::pair { "purge", 1 }, { "setLine", 1 }, { "setLine", 2 } /* the second speed */ }) {
        SCOPED_TRACE(std::string(step) + " #" + std::to_string(nth));
        // A fresh port and link for each step, so that no recorded calls or scripted failures
        // carry over. The reference `p` stays good after the move because the link keeps the same
        // object alive.
        auto owned = std::make_unique<ScriptedPort>();
        ScriptedPort& p = *owned;
        AdapterLink l(std::move(owned));
        p.failAt[step] = nth;
        // This kind of failure is what makes the difference: the same steps failing as Unsupported
        // give LinkPortError in FailingOpenStep.
        p.failsAs = PortError::Disconnected;

        EXPECT_EQ(l.open("ttyX", Identify::Yes).result, LinkNoAnswer);
        EXPECT_EQ(l.portFailure().error, PortError::Disconnected);
        EXPECT_FALSE(p.isOpen());
    }
}

struct IdentifyCase {
    const char* name;
    std::vector<std::uint32_t> adapterSpeeds;
    ResultCode result;
    // The expected frames in order, each with the line speed at the moment it was written.
    std::vector<WrittenFrame> wire;
    // The whole expected line state reply, or empty if none is to arrive; compared only when the
    // result is LinkOk.
    Bytes statusHead;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

class Identification : public LinkFixture, public ::testing::WithParamInterface<IdentifyCase> { };

TEST_P(Identification, TriesBothSpeedsAndReadsTheLinesAtNormalSpeed)
{
    const IdentifyCase& c = GetParam();
    adapterAt(c.adapterSpeeds);

    const Opened opened = link->open("ttyX", Identify::Yes);
    EXPECT_EQ(opened.result, c.result);

    // Has to stop the test on a mismatch, since the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(port->writes.size(), c.wire.size());
    for (std::size_t i = 0; i < c.wire.size(); ++i) {
        EXPECT_EQ(port->writes[i].baud, c.wire[i].baud) << "frame " << i;
        EXPECT_EQ(port->writes[i].bytes, c.wire[i].bytes) << "frame " << i;
    }
    // Holds for the silent adapter too: the link goes back to the normal speed even when the
    // second try brought nothing.
    EXPECT_EQ(port->line.bitsPerSecond, NormalBaud);
    if (c.result == LinkOk) {
        EXPECT_EQ(opened.firmware, 0x2000);
        // A missing reply counts as empty bytes. In FallbackOnly the adapter identifies itself at
        // the second speed but does not hear the status request at the first, and the open still
        // succeeds.
        EXPECT_EQ(opened.lineStateReply ? wireOf(*opened.lineStateReply) : Bytes {}, c.statusHead);
    } else {
        EXPECT_EQ(opened.firmware, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, Identification,
    ::testing::Values(IdentifyCase { "Normal",
                                     { NormalBaud },
                                     LinkOk,
                                     { { NormalBaud, identifyRequest() }, { NormalBaud, readPinsRequest } },
                                     { CmdReadPins, 1, 0x15 } },
                      IdentifyCase { "FallbackOnly",
                                     { FallbackBaud },
                                     LinkOk,
                                     { { NormalBaud, identifyRequest() },
                                       { FallbackBaud, identifyRequest() },
                                       { NormalBaud, readPinsRequest } },
                                     // Deaf at the normal speed, so the status request goes unanswered.
                                     {} },
                      IdentifyCase { "Silent",
                                     {},
                                     LinkNoAnswer,
                                     { { NormalBaud, identifyRequest() }, { FallbackBaud, identifyRequest() } },
                                     {} }),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes 1 and 2 give 1 * 256 + 2 = 258; read the other way round they would give 513. The 0x77
// before them must not leak into the result.
TEST_F(LinkFixture, FirmwareWordIsHighByteFirst)
{
    port->adapter = [](ScriptedPort& p, const Bytes& request, std::uint32_t) {
        if (request[0] == CmdIdentify)
            p.reply({ CmdIdentify, 3, 0x77, 1, 2 });
    };
    const Opened opened = link->open("ttyX", Identify::Yes);
    EXPECT_EQ(opened.result, LinkOk);
    EXPECT_EQ(opened.firmware, 258);
}

struct BadIdentifyReply {
    const char* name;
    Bytes firstReply;
    int attemptsBefore; // read attempts that run out before the reply begins
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BadIdentifyReply& c, std::ostream* os) { *os << c.name; }

class UnacceptedIdentifyReply : public LinkFixture, public ::testing::WithParamInterface<BadIdentifyReply> { };

// Replies that end the first exchange or run out in it, yet are no answer:
// the second try follows, and with nothing better the adapter is silent.
TEST_P(UnacceptedIdentifyReply, LeadsToTheSecondTryAndThenToNoAnswer)
{
    const BadIdentifyReply& c = GetParam();
    // The counter lives in the handler itself, hence `mutable`: the first request gets the bad
    // reply and later ones get silence.
    port->adapter = [c, sent = 0](ScriptedPort& p, const Bytes&, std::uint32_t) mutable {
        if (sent++ == 0) {
            p.silence(c.attemptsBefore);
            p.incoming.insert(p.incoming.end(), c.firstReply.begin(), c.firstReply.end());
        }
    };

    const Opened opened = link->open("ttyX", Identify::Yes);
    EXPECT_EQ(opened.result, LinkNoAnswer);

    // Exactly two writes also shows that no status request follows a failed identification.
    EXPECT_EQ(port->writes.size(), 2u);
    EXPECT_EQ(port->writes[1].baud, FallbackBaud);
    EXPECT_EQ(opened.firmware, 0);
}

// WrongLengthByte is a complete frame with the right code, so it ends the first exchange, but its
// payload is 2 bytes where the identification needs 3.
INSTANTIATE_TEST_SUITE_P(Replies, UnacceptedIdentifyReply,
                         ::testing::Values(BadIdentifyReply { "WrongLengthByte", { CmdIdentify, 2, 0x20, 0x00 }, 0 },
                                           // Cut after its head in the last attempt, where no later attempt
                                           // clears it: bytes 3 and 4 would read as firmware 0.
                                           BadIdentifyReply {
                                               "CutAfterHeadInTheLastAttempt", { CmdIdentify, 3 }, ReadAttempts - 1 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkFixture, RefusedSpeedChangeInTheSecondTryGivesPortError)
{
    // setLine is called once in the open, a second time for the fallback speed and a third time to
    // return. No adapter is scripted, so the first identify request goes unanswered and leads to
    // the second try.
    for (int nth : { 2, 3 }) {
        SCOPED_TRACE(nth == 2 ? "to the fallback speed" : "back to the normal speed");
        auto owned = std::make_unique<ScriptedPort>();
        ScriptedPort& p = *owned;
        AdapterLink l(std::move(owned));
        p.failAt["setLine"] = nth;

        EXPECT_EQ(l.open("ttyX", Identify::Yes).result, LinkPortError);
        EXPECT_FALSE(p.isOpen());
        // Failing at call 2 leaves one request written, at the normal speed; failing at call 3
        // leaves two, as the fallback request has gone out by then.
        EXPECT_EQ(p.writes.size(), std::size_t(nth - 1));
    }
}

TEST_F(LinkFixture, ExchangePassesOverWholeFramesWithAnotherCode)
{
    ASSERT_EQ(link->open("ttyX", Identify::No).result, LinkOk);
    // Replies are queued after the open, because the open purges the port.
    port->reply({ 0x42, 2, 9, 9 });
    port->reply({ CmdReadPins, 1, 0x3F });

    const std::optional<Frame> reply = link->exchange(Frame(CmdReadPins));
    ASSERT_TRUE(reply);
    EXPECT_EQ(wireOf(*reply), (Bytes { CmdReadPins, 1, 0x3F }));
}

TEST_F(LinkFixture, SixForeignFramesEndTheExchangeWithoutASeventhRead)
{
    ASSERT_EQ(link->open("ttyX", Identify::No).result, LinkOk);
    for (int i = 0; i < 7; ++i)
        port->reply({ 0x42, 0 });

    EXPECT_FALSE(link->exchange(Frame(CmdReadPins)));
    // Seven frames of 2 bytes make 14; six are read, 12 bytes, so one frame of 2 bytes remains.
    EXPECT_EQ(port->incoming.size(), 2u);
}

TEST_F(LinkFixture, ReplyFramesOfEveryLengthAreReadWhole)
{
    ASSERT_EQ(link->open("ttyX", Identify::No).result, LinkOk);
    // The smallest lengths and the largest that one length byte can announce.
    for (std::uint8_t length : { 0, 1, 255 }) {
        SCOPED_TRACE(int(length));
        port->reply({ CmdWritePins, length });
        // Payload bytes count up from 1, so the last one equals the length (255 for the longest)
        // and a lost or shifted byte shows in back().
        for (int i = 0; i < length; ++i)
            port->incoming.push_back(std::uint8_t(i + 1));

        const std::uint8_t mask = 0x01;
        const std::optional<Frame> reply = link->exchange(Frame(CmdWritePins, { &mask, 1 }));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->payload().size(), length);
        // back() must not be called on an empty payload.
        if (length > 0) {
            EXPECT_EQ(reply->payload().back(), length);
        }
        // Leftover bytes would be taken for the head of the next round's reply.
        EXPECT_TRUE(port->incoming.empty());
    }
}

TEST_F(LinkFixture, ReplyCutShortInTheLastAttemptLeavesNoFrameBehind)
{
    ASSERT_EQ(link->open("ttyX", Identify::No).result, LinkOk);
    // Uses up all read attempts but one, so the head arrives in the last and its announced payload
    // byte never follows. The exchange must then return nothing, not a frame with an unfilled
    // payload.
    port->silence(ReadAttempts - 1);
    port->reply({ CmdReadPins, 1 });

    EXPECT_FALSE(link->exchange(Frame(CmdReadPins)));
}

TEST_F(LinkFixture, ShortWriteStillReadsTheReply)
{
    ASSERT_EQ(link->open("ttyX", Identify::No).result, LinkOk);
    // The write comes up one byte short. The link neither gives up nor sends again: it goes on to
    // read, and one write is recorded.
    port->shortWriteBy = 1;
    adapterAt({ NormalBaud });

    const std::optional<Frame> reply = link->exchange(Frame(CmdReadPins));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command(), CmdReadPins);
    EXPECT_EQ(port->writes.size(), 1u);
}

TEST_F(LinkFixture, RequestCarriesExactlyItsPayload)
{
    ASSERT_EQ(link->open("ttyX", Identify::No).result, LinkOk);
    const std::uint8_t payload[] { 0xC3, 0xEE };
    // The reply is dropped on purpose: no adapter is scripted, and only the bytes written matter
    // here.
    static_cast<void>(link->exchange(Frame(CmdWritePins, payload)));
    EXPECT_EQ(port->writes.at(0).bytes, (Bytes { CmdWritePins, 2, 0xC3, 0xEE }));
    // No length byte could announce a longer payload.
    EXPECT_THROW(Frame(CmdWritePins, Bytes(256)), std::length_error);
}

TEST_F(LinkFixture, CloseIsSafeAfterAnyOpenAndClosesOnlyOnce)
{
    // Fails the first open only, so the second open on the same link goes through without
    // resetting the script.
    port->failAt["open"] = 1;
    EXPECT_EQ(link->open("", Identify::Yes).result, LinkPortError);
    link->close();

    ASSERT_EQ(link->open("ttyX", Identify::No).result, LinkOk);
    link->close();
    link->close();
    // Three closes were asked of the link, but just one reaches the port: the first had no open
    // port to close, and the last came after it was already closed.
    EXPECT_EQ(std::count(port->calls.begin(), port->calls.end(), "close"), 1);
}

} // namespace
} // namespace korvan::link
