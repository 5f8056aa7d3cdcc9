// The mask a switch writes, and what the firmware refuses.
#include "ctl/switch_plan.h"

#include <gtest/gtest.h>

namespace korvan::ctl {
namespace {

// One request against a reported mask, with the mask to write and the bits the firmware will not
// change.
struct PlanCase {
    const char* name;
    std::uint16_t firmware;
    SwitchRequest request;
    std::uint8_t reported;
    std::uint8_t mask;
    std::uint8_t refused;
};

TEST(KorvanctlSwitchPlan, BuildsOnTheReportedStateAndRefusesWhatTheFirmwareFixes)
{
    // On adds bits (0xC1 with 0x0A gives 0xCB) and off clears them (0xFF without 0x21 gives 0xDE).
    // Set replaces the low six bits and takes bits 6 and 7 from the reported mask, so 0x05 over
    // 0xC5 stays 0xC5. On the old firmware, any change beyond bit 0 is refused: 0x03 over 0x00
    // refuses 0x02.
    const PlanCase cases[] {
        { "on keeps the other bits", 0x2000, { SwitchKind::On, 0x0A }, 0xC1, 0xCB, 0 },
        { "off keeps bits 6 and 7", 0x2000, { SwitchKind::Off, 0x21 }, 0xFF, 0xDE, 0 },
        { "on of a line already on", 0x2000, { SwitchKind::On, 0x01 }, 0x01, 0x01, 0 },
        { "set writes the six lines", 0x2000, { SwitchKind::Set, 0x05 }, 0x3F, 0x05, 0 },
        { "set keeps bits 6 and 7 as reported", 0x2000, { SwitchKind::Set, 0x05 }, 0xC5, 0xC5, 0 },
        { "set keeps bits 6 and 7 cleared", 0x1000, { SwitchKind::Set, 0xC0 }, 0x00, 0x00, 0 },
        { "pin 15 alone on old firmware", 0x0FFF, { SwitchKind::On, 0x01 }, 0xC0, 0xC1, 0 },
        { "another line on old firmware", 0x0FFF, { SwitchKind::On, 0x03 }, 0x00, 0x03, 0x02 },
        { "off of another line on old firmware", 0x0105, { SwitchKind::Off, 0x30 }, 0x30, 0x00, 0x30 },
        { "set changing bit 0 only on old firmware", 0x0105, { SwitchKind::Set, 0x01 }, 0xC0, 0xC1, 0 },
        { "set changing a line on old firmware", 0x0000, { SwitchKind::Set, 0x02 }, 0x00, 0x02, 0x02 },
    };
    for (const PlanCase& c : cases) {
        const SwitchPlan plan = planSwitch(c.request, c.reported, c.firmware);
        EXPECT_EQ(plan.refused, c.refused) << c.name;
        // The mask is compared only where nothing is refused; in the other rows the mask column is
        // not tested.
        if (!c.refused) {
            EXPECT_EQ(plan.mask, c.mask) << c.name;
        }
    }
}

} // namespace
} // namespace korvan::ctl
