// The commands run in-process against the simulated adapter: what they print,
// how they end, and which frames reach the adapter.
#include "ctl/korvanctl.h"
#include "support/scripted_registry.h"
#include "sim/simulated_adapter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace korvan::ctl {
namespace {

using sim::AdapterBehaviour;
using sim::SimulatedAdapter;
using testing::ScriptedRegistry;
using Bytes = std::vector<std::uint8_t>;

// What one in-process run leaves behind: the exit status runKorvanctl returned and the full text
// of its two streams.
struct Outcome {
    int exit;
    std::string out;
    std::string err;
};

// For commands given a port: discovery must not run at all.
std::unique_ptr<discovery::DeviceRegistry> noDiscovery()
{
    // ADD_FAILURE marks the test as failed but lets the function go on, which it must, since it
    // has to return a registry. The empty one keeps the run going to its end.
    ADD_FAILURE() << "the system's devices were walked";
    return std::make_unique<ScriptedRegistry>(std::vector<std::string> {}, std::nullopt);
}

// Runs the tool's entry point without a process. A test that passes no registry also asserts,
// through noDiscovery, that the command never asks for the list of devices.
Outcome run(const std::vector<std::string>& words, const RegistryFactory& registry = noDiscovery)
{
    // The views point into the caller's strings, which outlive the call to runKorvanctl.
    const std::vector<std::string_view> views(words.begin(), words.end());
    std::ostringstream out, err;
    const int exit = runKorvanctl(views, { out, err }, registry);
    return { exit, out.str(), err.str() };
}

// Builds a factory that reports the given bridge ports and, if there is one, a hub port. The
// lambda copies both arguments, so the factory can be kept after they are gone and called once for
// each run, as the selector test does.
RegistryFactory registryWith(std::vector<std::string> bridgePorts, std::optional<std::string> hubPort = {})
{
    return [=] { return std::make_unique<ScriptedRegistry>(bridgePorts, hubPort); };
}

// Keeps just the bytes of each logged frame, so that tests can compare a whole exchange, order and
// count included, with one vector.
std::vector<Bytes> framesOf(const SimulatedAdapter& adapter)
{
    std::vector<Bytes> frames;
    for (const auto& frame : adapter.frames())
        frames.push_back(frame.bytes);
    return frames;
}

Bytes identifyFrame()
{
    // Parentheses matter here: they ask for that many zero bytes, while braces would list two
    // elements. The first two bytes are then set to the command and the payload length, and the
    // payload stays zero.
    Bytes frame(2 + link::IdentifyPayloadLength, 0);
    frame[0] = link::CmdIdentify;
    frame[1] = link::IdentifyPayloadLength;
    return frame;
}
// A request without payload: the second byte is the payload length, 0 here and 1 in writePins,
// where the mask follows.
const Bytes readPins { link::CmdReadPins, 0 };
Bytes writePins(std::uint8_t mask) { return { link::CmdWritePins, 1, mask }; }

std::string jsonMask(std::uint8_t mask)
{
    char text[32];
    // The mask prints as two lower-case hex digits, so 0xEC is searched for as 0xec and 0x05 keeps
    // its zero. The text takes 13 characters and a terminator, well inside the buffer.
    std::snprintf(text, sizeof text, "\"mask\":\"0x%02x\"", mask);
    return text;
}

TEST(KorvanctlCommands, StatusIdentifiesAndReadsTheLinesOnly)
{
    // Mask 0x09 sets bit 0 and bit 3, which are pin15 and pin1; that is why the first line printed
    // after the mask says that pin15 is connected.
    SimulatedAdapter adapter({ .firmware = 0x1234, .mask = 0x09 });
    const Outcome result = run({ "--port", adapter.slavePath(), "status" });

    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("port " + adapter.slavePath()
                                       + "\nfirmware 0x1234 (KORVAN v1.9 SWITCHDESK)\n"
                                         "mask 0x09\npin15    connected"))
        << result.out;
    // Comparing the whole list proves that nothing else was sent, above all no write.
    EXPECT_EQ(framesOf(adapter), (std::vector<Bytes> { identifyFrame(), readPins }));
}

// One switching command against an adapter that starts with startMask. When written holds a value,
// it is both the mask sent on the wire and the one the adapter must end with.
struct SwitchCase {
    const char* name;
    std::uint16_t firmware;
    std::uint8_t startMask;
    std::vector<std::string> words;
    int exit;
    std::optional<std::uint8_t> written; // nothing: no write at all
};

TEST(KorvanctlCommands, SwitchingWritesOneMaskBuiltFromTheReportedStateOrNothing)
{
    // The masks themselves are the switch plan's table; these rows show the
    // plan reaches the wire, in one write, or not at all.
    const SwitchCase cases[] {
        { "on several lines in one write", 0x2000, 0xC0, { "on", "pin1", "pin9", "ddl-clk" }, 0, 0xEC },
        { "set of bit 0 on old firmware", 0x0105, 0xC0, { "set", "0x01" }, 0, 0xC1 },
        { "set keeps bits 6 and 7", 0x2000, 0xC5, { "set", "0x05" }, 0, 0xC5 },
        { "another line on old firmware", 0x0105, 0x00, { "on", "pin15", "kline" }, 6, std::nullopt },
    };
    // Worked through: 0xC0 | 0x08 | 0x04 | 0x20 = 0xEC for the three lines switched on. set
    // replaces the six line bits and carries bits 6 and 7 over, so 0x01 over 0xC0 gives 0xC1, and
    // 0x05 over 0xC5 gives 0xC5 again, which is still written. Firmware 0x0105 offers pin15 alone,
    // so asking for kline as well refuses the whole request instead of switching the part it
    // could.
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedAdapter adapter({ .firmware = c.firmware, .mask = c.startMask });
        std::vector<std::string> words { "--json", "--port", adapter.slavePath() };
        words.insert(words.end(), c.words.begin(), c.words.end());

        const Outcome result = run(words);

        EXPECT_EQ(result.exit, c.exit) << result.err;
        if (c.written) {
            // The state is read before the write, because the new mask is built from it, and once
            // more after it.
            EXPECT_EQ(framesOf(adapter),
                      (std::vector<Bytes> { identifyFrame(), readPins, writePins(*c.written), readPins }));
            EXPECT_NE(result.out.find(jsonMask(*c.written)), std::string::npos) << result.out;
            EXPECT_EQ(adapter.mask(), *c.written);
        } else {
            // The refusal comes after the read and before any write, so the exchange stops at two
            // frames.
            EXPECT_EQ(framesOf(adapter), (std::vector<Bytes> { identifyFrame(), readPins }));
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find("refused"), std::string::npos) << result.err;
        }
    }
}

TEST(KorvanctlCommands, UsageErrorsSendNothing)
{
    SimulatedAdapter adapter;
    const std::vector<std::string> cases[] {
        { "on", "pin2" },        { "on", "pin1", "bogus" }, { "set", "0x100" },   { "set" },
        { "status", "--bogus" }, { "status", "--probe" },   { "toggle", "pin1" }, { "set", "0xc5" },
    };
    for (const auto& words : cases) {
        // The port given here works, so an error noticed too late would leave a frame in the
        // adapter's log. One adapter serves all rows, and the check after the loop covers them
        // together.
        std::vector<std::string> withPort { "--port", adapter.slavePath() };
        withPort.insert(withPort.end(), words.begin(), words.end());
        const Outcome result = run(withPort);
        EXPECT_EQ(result.exit, 2) << ::testing::PrintToString(words);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("--help"), std::string::npos);
    }
    EXPECT_TRUE(framesOf(adapter).empty());
}

TEST(KorvanctlCommands, SilentAdapterEndsWith5)
{
    // With an empty list of speeds the adapter answers at none, so identification fails and the
    // error has to name the port.
    SimulatedAdapter adapter({ .speeds = {} });
    const Outcome result = run({ "--port", adapter.slavePath(), "on", "pin1" });
    EXPECT_EQ(result.exit, 5);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(adapter.slavePath()), std::string::npos) << result.err;
}

// Identified at the second speed only, the adapter then leaves the status
// request at the first one unanswered: no state to build a mask from.
TEST(KorvanctlCommands, NoStateAfterIdentifyingWritesNothingAndEndsWith5)
{
    SimulatedAdapter adapter({ .speeds = { link::FallbackBaud } });
    const Outcome result = run({ "--port", adapter.slavePath(), "on", "pin1" });
    EXPECT_EQ(result.exit, 5);
    // The number of frames sent on the way is left open; what counts is that no write is among
    // them.
    for (const Bytes& frame : framesOf(adapter))
        EXPECT_NE(frame.front(), link::CmdWritePins);
}

TEST(KorvanctlCommands, APortThatCannotBeOpenedEndsWith4AndSaysWhy)
{
    const Outcome result = run({ "--port", "/dev/korvan-no-such-port", "set", "0" });
    EXPECT_EQ(result.exit, 4);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("/dev/korvan-no-such-port: No such file or directory"), std::string::npos) << result.err;
}

// A port name with a newline must not forge a second line on stderr.
TEST(KorvanctlCommands, AReasonNamesAStrangePortOnOneLine)
{
    const Outcome result = run({ "--port", "/dev/korvan-no\nsuch", "status" });
    EXPECT_EQ(result.exit, 4);
    // The whole of stderr is compared: one line with the reason and one with advice. The doubled
    // backslash in the literals is a single one in the output, so the port's newline appears as
    // the two characters of its escape.
    EXPECT_EQ(result.err,
              "korvanctl: cannot open the port: $'/dev/korvan-no\\nsuch': No such file or directory\n"
              "korvanctl: $'/dev/korvan-no\\nsuch' does not exist on this computer, or its adapter is unplugged: "
              "plug the adapter in, or look up its device with korvanctl list.\n");
}

TEST(KorvanctlCommands, WithoutAPortTheDiscoveredAdapterIsUsed)
{
    SimulatedAdapter adapter({ .mask = 0x02 });
    // The first candidate cannot be opened and is passed over; the second answers and is used. Its
    // mask of 0x02 is kline alone, so switching that line off leaves 0x00.
    const Outcome result
        = run({ "off", "kline", "--json" }, registryWith({ "/dev/korvan-no-such-port", adapter.slavePath() }));
    EXPECT_EQ(result.exit, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("{\"port\":\"" + adapter.slavePath() + "\"")) << result.out;
    EXPECT_EQ(adapter.mask(), 0x00);
}

TEST(KorvanctlCommands, NoAdapterFoundEndsWith3)
{
    const Outcome result = run({ "status" }, registryWith({}));
    EXPECT_EQ(result.exit, 3);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(result.err.empty());
}

TEST(KorvanctlCommands, ListTalksToNoPort)
{
    SimulatedAdapter adapter;
    const Outcome result = run({ "list", "--json" }, registryWith({ adapter.slavePath() }, "/dev/korvan-hub"));
    EXPECT_EQ(result.exit, 0);
    // Bridges are listed before the hub. A bridge has a serial and no location, the hub the
    // reverse, and what is missing prints as null.
    EXPECT_EQ(result.out,
              R"([{"variant":"bridge","port":")" + adapter.slavePath()
                  + R"(","serial":"A0","location":null},{"variant":"hub","port":"/dev/korvan-hub","serial":null,)"
                    R"("location":"5&2"}])"
                    "\n");
    EXPECT_TRUE(framesOf(adapter).empty());
}

TEST(KorvanctlCommands, ListProbesEachCandidateOnly)
{
    SimulatedAdapter bridge({ .firmware = 0x0105 });
    SimulatedAdapter hub({ .firmware = 0x2000 });
    const Outcome result
        = run({ "list", "--probe" }, registryWith({ bridge.slavePath(), "/dev/korvan-no-such-port" }, hub.slavePath()));

    // A candidate that cannot be opened shows its error in its own row; it neither stops the list
    // nor changes the exit status.
    EXPECT_EQ(result.exit, 0);
    EXPECT_EQ(
        result.out,
        "bridge " + bridge.slavePath()
            + "  serial A0  usb -  firmware 0x0105 (KORVAN v1.0-v1.4 SWITCHDESK)  lines pin15\n"
              "bridge /dev/korvan-no-such-port  serial A1  usb -  error: /dev/korvan-no-such-port: No such file "
              "or directory\n"
              "hub    "
            + hub.slavePath()
            + "  serial -  usb 5&2  firmware 0x2000 (KORVAN v2.0 SWITCHDESK)  lines pin15,kline,pin1,pin9,ddl-tx,ddl-clk\n");
    EXPECT_EQ(framesOf(bridge), (std::vector<Bytes> { identifyFrame(), readPins }));
    EXPECT_EQ(framesOf(hub), (std::vector<Bytes> { identifyFrame(), readPins }));
}

// --adapter takes one discovered adapter, or says why not before any port
// is opened: the adapters here would log any frame that reached them.
TEST(KorvanctlCommands, AdapterSelectorTakesExactlyOneCandidate)
{
    SimulatedAdapter first({ .mask = 0x00 });
    SimulatedAdapter second({ .mask = 0x00 });
    // Bridges get serials A0, A1, A2 by their order; the hub shares the first
    // port. Each case starts from the masks the one before left.
    const RegistryFactory registry
        = registryWith({ first.slavePath(), second.slavePath(), "/dev/korvan-no-such-port" }, first.slavePath());
    // The first three rows switch: serial:A1 sets pin9 (0x04) on the second adapter, usb:5&2
    // reaches the hub and so sets pin1 (0x08) on the first, and the bare path clears pin9 on the
    // second. From there the masks stay at 0x08 and 0x00. The port: row finds both bridge A0 and
    // the hub on the first path and is refused as ambiguous. serial:A2 does match one adapter, but
    // its port cannot be opened, hence 4 and not 3.
    const struct {
        std::vector<std::string> words;
        int exit;
        std::uint8_t firstMask;
        std::uint8_t secondMask;
        std::string err;
    } cases[] {
        { { "--adapter", "serial:A1", "on", "pin9" }, 0, 0x00, 0x04, "" },
        { { "--adapter=usb:5&2", "on", "pin1" }, 0, 0x08, 0x04, "" },
        { { "--adapter", second.slavePath(), "off", "pin9" }, 0, 0x08, 0x00, "" },
        { { "--adapter", "serial:A9", "on", "pin9" },
          3,
          0x08,
          0x00,
          "korvanctl: no adapter matches serial:A9; 'korvanctl list' shows each adapter's serial and usb place\n" },
        { { "--adapter", "port:" + first.slavePath(), "status" },
          2,
          0x08,
          0x00,
          "korvanctl: port:" + first.slavePath() + " matches 2 adapters: " + first.slavePath() + " " + first.slavePath()
              + "; choose one by serial: or usb:\n" },
        { { "--adapter", "serial:A2", "status" }, 4, 0x08, 0x00, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        // The adapters live through all rows and keep their logs, so silence shows as an unchanged
        // count, not as an empty log.
        const std::size_t framesBefore = first.frames().size() + second.frames().size();
        const Outcome result = run(c.words, registry);
        EXPECT_EQ(result.exit, c.exit) << result.err;
        EXPECT_EQ(first.mask(), c.firstMask);
        EXPECT_EQ(second.mask(), c.secondMask);
        // An empty err means that the text is not checked, not that stderr has to be empty. The
        // rows that give a text are the ones where selection itself fails, and there no frame may
        // be sent.
        if (!c.err.empty()) {
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(first.frames().size() + second.frames().size(), framesBefore);
        }
    }
}

} // namespace
} // namespace korvan::ctl
