// The one switching rule, as each front end asks for a switch: the byte that
// goes on the wire for a state the adapter reports, or why none does.
#include "core/line_switch.h"

#include "core/switch_cycle.h"
#include "support/scripted_adapter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace korvan::core {
namespace {

using testing::Bytes;
using testing::ScriptedAdapter;

constexpr std::uint16_t SixLines = 0x2000;
constexpr std::uint16_t Pin15Only = 0x0F00;

struct SwitchCase {
    const char* asked; // the front end and what it was given
    LineSwitch request;
    std::uint16_t firmware;
    std::uint8_t reported;
    std::optional<std::uint8_t> written;
    SwitchFailure failure = SwitchFailure::None;
    std::uint8_t refused = 0;
};

// Each front end turns its own words into a LineSwitch: the C interface and
// Python as set and clear bits or a whole mask, korvanctl's on/off/set, the
// panel's ON and OFF buttons, the service's {"on": [...], "off": [...]}.
TEST(LineSwitchRule, EveryFrontEndsSwitchWritesWhatTheRuleSays)
{
    const SwitchCase cases[] {
        // Bits 6 and 7 go back as reported, whoever asks.
        { "C korvan_set_mask(0x05), Python set(0x05)", LineSwitch::wholeMask(0x05), SixLines, 0xC0, 0xC5 },
        { "korvanctl set 0x05", LineSwitch::wholeMask(0x05), SixLines, 0xC0, 0xC5 },
        { "korvanctl set 0x05 over six lines on", LineSwitch::wholeMask(0x05), SixLines, 0x3F, 0x05 },
        { "C korvan_switch(0x0A, 0)", LineSwitch::lines(0x0A, 0), SixLines, 0xC1, 0xCB },
        { "korvanctl off ddl-clk pin15", LineSwitch::open(0x21), SixLines, 0xFF, 0xDE },
        { "panel Button6 (pin 15 OFF)", LineSwitch::open(0x01), SixLines, 0xC1, 0xC0 },
        { "panel Button11 (K-LINE TX ON)", LineSwitch::connect(0x02), SixLines, 0xC1, 0xC3 },
        { "panel Button5 on a line already on", LineSwitch::connect(0x01), SixLines, 0x01, 0x01 },
        { R"(service {"on": ["pin9"], "off": ["pin1"]})", LineSwitch::lines(0x04, 0x08), SixLines, 0x08, 0x04 },
        // Firmware that switches pin 15 only.
        { "panel Button5 keeps the other bits", LineSwitch::connect(0x01), Pin15Only, 0xC0, 0xC1 },
        { "korvanctl set 0x01 changing pin 15 only", LineSwitch::wholeMask(0x01), Pin15Only, 0xC0, 0xC1 },
        { "korvanctl on pin15 kline", LineSwitch::connect(0x03), Pin15Only, 0x00, std::nullopt,
          SwitchFailure::NotSwitchable, 0x02 },
        { R"(service {"off": ["ddl-tx", "ddl-clk"]})", LineSwitch::open(0x30), Pin15Only, 0x30, std::nullopt,
          SwitchFailure::NotSwitchable, 0x30 },
        { "C korvan_set_mask(0x02)", LineSwitch::wholeMask(0x02), Pin15Only, 0x00, std::nullopt,
          SwitchFailure::NotSwitchable, 0x02 },
        // No line named: nothing written, the state read is the result.
        { "C korvan_switch(0, 0)", LineSwitch::lines(0, 0), SixLines, 0xC5, std::nullopt },
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.asked);
        ScriptedAdapter adapter;
        adapter.mask = c.reported;

        const SwitchOutcome outcome = runSwitchCycle(*adapter.link, "ttyX", c.firmware, c.request);

        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.refused, c.refused);
        if (c.written) {
            EXPECT_EQ(adapter.frames(), (std::vector<Bytes> { { 0x5D, 0 }, { 0x5E, 1, *c.written }, { 0x5D, 0 } }));
            EXPECT_EQ(outcome.after, c.written);
        } else {
            EXPECT_EQ(adapter.frames(), (std::vector<Bytes> { { 0x5D, 0 } }));
            EXPECT_EQ(outcome.after, c.failure == SwitchFailure::None ? std::optional(c.reported) : std::nullopt);
        }
    }
}

TEST(LineSwitchRule, ARequestNoWriteCouldHonourIsRefusedBeforeThePortIsTouched)
{
    const struct {
        const char* asked;
        LineSwitch request;
        SwitchMistake mistake;
    } cases[] {
        { "C korvan_set_mask(0xC5), Python set(0xC5)", LineSwitch::wholeMask(0xC5), SwitchMistake::BitWithoutLine },
        { "C korvan_switch(0x40, 0)", LineSwitch::lines(0x40, 0), SwitchMistake::BitWithoutLine },
        { "C korvan_switch(0, 0x80)", LineSwitch::lines(0, 0x80), SwitchMistake::BitWithoutLine },
        { "C korvan_switch(0x01, 0x01)", LineSwitch::lines(0x01, 0x01), SwitchMistake::BothWays },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(mistakeIn(c.request), c.mistake);
        ScriptedAdapter adapter;
        EXPECT_EQ(runSwitchCycle(*adapter.link, "ttyX", SixLines, c.request).failure, SwitchFailure::Mistaken);
        EXPECT_TRUE(adapter.port->calls.empty());
    }
}

} // namespace
} // namespace korvan::core
