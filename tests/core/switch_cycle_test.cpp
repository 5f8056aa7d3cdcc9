// The switching cycle over a scripted port: what goes on the wire, and when
// nothing may be written.
#include "core/switch_cycle.h"

#include "core/adapter_lines.h"
#include "support/scripted_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan::core {
namespace {

using testing::Bytes;
using testing::ScriptedAdapter;

// Given to runSwitchCycle as the firmware; it equals the firmware a ScriptedAdapter starts with.
constexpr std::uint16_t SixLines = 0x2000;

// Runs one whole cycle that connects or opens the lines in bit; the lines not in bit are left to
// the state the cycle reads.
SwitchOutcome switching(ScriptedAdapter& adapter, bool on, std::uint8_t bit)
{
    return runSwitchCycle(*adapter.link, "ttyX", SixLines, on ? LineSwitch::connect(bit) : LineSwitch::open(bit));
}

// Follows one cycle from start to end: the read gives 0xC1, adding 0x04 makes 0xC5, that byte is
// written, and a second read confirms it.
TEST(SwitchCycle, ReadsTheStateThenWritesFromItAndReadsBackOnOneOpen)
{
    ScriptedAdapter adapter;
    adapter.mask = 0xC1;

    const SwitchOutcome outcome = switching(adapter, true, 0x04);

    EXPECT_EQ(adapter.frames(), (std::vector<Bytes> { { 0x5D, 0 }, { 0x5E, 1, 0xC5 }, { 0x5D, 0 } }));
    EXPECT_EQ(outcome.failure, SwitchFailure::None);
    // before comes from the first read and after from the second, not from the byte that was
    // written.
    EXPECT_EQ(outcome.before, 0xC1);
    EXPECT_EQ(outcome.after, 0xC5);
    // One open for all three frames keeps the port held between the read and the write that
    // depends on it.
    EXPECT_EQ(std::count(adapter.port->calls.begin(), adapter.port->calls.end(), "open"), 1);
    EXPECT_FALSE(adapter.port->isOpen());
}

TEST(SwitchCycle, AChangeMadeBetweenTwoCyclesSurvivesTheSecond)
{
    ScriptedAdapter adapter;
    ASSERT_EQ(switching(adapter, true, 0x04).failure, SwitchFailure::None);
    adapter.mask = 0x3F; // another program switched every line on

    const SwitchOutcome outcome = switching(adapter, false, 0x08);

    // Each cycle sends read, write, read, so index 4 is the second cycle's write. It is 0x3F
    // without 0x08, which is 0x37; working from the 0x04 left by the first cycle would have
    // switched the other program's lines off.
    EXPECT_EQ(adapter.frames().at(4), (Bytes { 0x5E, 1, 0x37 }));
    EXPECT_EQ(outcome.after, 0x37);
}

// Two ways to stop after the first read: no answer to it, or an answer followed by a refusal.
// Either way the lone read is the whole traffic.
TEST(SwitchCycle, WritesNothingWithoutAStateOrWhenTheDecisionRefuses)
{
    ScriptedAdapter silent;
    silent.answersReads = false;
    const SwitchOutcome unanswered = switching(silent, true, 0x01);
    EXPECT_EQ(unanswered.failure, SwitchFailure::NoStateBefore);
    EXPECT_EQ(silent.frames(), (std::vector<Bytes> { { 0x5D, 0 } }));
    EXPECT_FALSE(silent.port->isOpen());

    ScriptedAdapter adapter;
    const SwitchOutcome refused = runSwitchCycle(*adapter.link, "ttyX", 0x0100, LineSwitch::connect(0x02));
    EXPECT_EQ(refused.failure, SwitchFailure::NotSwitchable);
    EXPECT_EQ(refused.refused, 0x02);
    EXPECT_EQ(adapter.frames(), (std::vector<Bytes> { { 0x5D, 0 } }));
}

TEST(IdentifyAndSwitch, SwitchesOnThePortIdentificationOpenedAndClosesItWhateverHappened)
{
    ScriptedAdapter adapter;
    adapter.mask = 0xC0;
    // Hands after on unchanged, so identifyAndSwitch decides what happens to the port once the
    // probe is done.
    const IdentifyStep onPort
        = [](link::AdapterLink& link, AfterProbe after) { return identifyOnPort("ttyX", link, after); };

    const IdentifiedSwitch done = identifyAndSwitch(*adapter.link, onPort, LineSwitch::connect(0x20));

    ASSERT_TRUE(done.outcome);
    // 0xC0 with 0x20 added is 0xE0; the single open below shows that the switch used the port
    // identification had opened.
    EXPECT_EQ(done.outcome->after, 0xE0);
    EXPECT_EQ(std::count(adapter.port->calls.begin(), adapter.port->calls.end(), "open"), 1);
    EXPECT_EQ(adapter.frames().back(), (Bytes { 0x5D, 0 }));
    EXPECT_FALSE(adapter.port->isOpen());

    ScriptedAdapter silent;
    silent.answersReads = false;
    const IdentifiedSwitch unanswered = identifyAndSwitch(*silent.link, onPort, LineSwitch::connect(0x20));
    // Without a line state there is nothing to work from, so no cycle is run and outcome stays
    // empty.
    EXPECT_FALSE(unanswered.outcome);
    EXPECT_FALSE(unanswered.identified.lineState);
    const std::vector<Bytes> frames = silent.frames();
    // Identification may send frames of its own, so the check looks for the write command instead
    // of comparing the whole list.
    EXPECT_TRUE(std::none_of(frames.begin(), frames.end(), [](const Bytes& f) { return f[0] == link::CmdWritePins; }));
    EXPECT_FALSE(silent.port->isOpen());
}

TEST(SwitchCycle, NoStateAfterTheWriteIsAFailure)
{
    ScriptedAdapter adapter;
    // Replaces the usual handler: only a read that is the first frame gets a reply, so the state
    // before is known while the write and the later read stay unanswered.
    adapter.port->adapter = [&adapter](link::testing::ScriptedPort& p, const Bytes& request, std::uint32_t) {
        if (request[0] == link::CmdReadPins && p.writes.size() == 1)
            p.reply({ link::CmdReadPins, 1, adapter.mask });
    };
    const SwitchOutcome outcome = switching(adapter, true, 0x01);
    EXPECT_EQ(outcome.failure, SwitchFailure::NoStateAfter);
    EXPECT_FALSE(outcome.after);
}

TEST(SwitchCycle, APortBusyForAMomentIsTriedAgain)
{
    ScriptedAdapter adapter;
    // Three refusals are few enough to be waited out, and the cycle then runs as usual from a mask
    // of 0 to 0x01.
    adapter.port->opensRefusedAsBusy = 3;

    const SwitchOutcome outcome = switching(adapter, true, 0x01);

    EXPECT_EQ(outcome.failure, SwitchFailure::None);
    EXPECT_EQ(outcome.after, 0x01);
}

TEST(SwitchCycle, APortBusyForLongOrMissingGivesUpWithTheSystemsReason)
{
    ScriptedAdapter busy;
    // Far more refusals than the patience leaves time for, so the cycle has to give up by time.
    busy.port->opensRefusedAsBusy = 1000;
    const auto start = std::chrono::steady_clock::now();
    const SwitchOutcome outcome = switching(busy, true, 0x01);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.failure, SwitchFailure::PortNotOpened);
    EXPECT_EQ(outcome.portFailure.error, link::PortError::InUse);
    // Giving up may come up to 30 ms before the full patience; the two-second limit shows that the
    // waiting does end.
    EXPECT_GE(waited, BusyPortPatience - std::chrono::milliseconds(30));
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_TRUE(busy.frames().empty());

    // Any other refusal is final at once.
    ScriptedAdapter missing;
    missing.port->failAt["open"] = 1;
    EXPECT_EQ(switching(missing, true, 0x01).failure, SwitchFailure::PortNotOpened);
    // A single open tells this failure apart from the busy one, which is tried repeatedly.
    EXPECT_EQ(std::count(missing.port->calls.begin(), missing.port->calls.end(), "open"), 1);
}

} // namespace
} // namespace korvan::core
