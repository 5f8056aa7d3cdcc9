// The panel's behaviour against a scripted port and a recording front end.
#include "pin_lines.h"
#include "port_access_hint.h"
#include "startup_outcome.h"
#include "switch_panel.h"

#include "../link/scripted_port.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvan::panel {
namespace {

using link::testing::ScriptedPort;
using Bytes = std::vector<std::uint8_t>;

// Records every change, and the state it leaves, as a window would show it.
class RecordingControls final : public PanelControls {
public:
    void setButtonEnabled(int button, bool enabled) override
    {
        if (enabled)
            enabledButtons.insert(button);
        else
            enabledButtons.erase(button);
        changes.push_back((enabled ? "enable B" : "disable B") + std::to_string(button));
    }
    void setImageVisible(int image, bool visible) override
    {
        if (visible)
            visibleImages.insert(image);
        else
            visibleImages.erase(image);
        changes.push_back((visible ? "show I" : "hide I") + std::to_string(image));
        for (const PinLine& line : PinLines)
            twoPicturesOfALineShown |= visibleImages.contains(line.closedImage) && visibleImages.contains(line.openImage);
    }

    std::set<int> enabledButtons;
    std::set<int> visibleImages;
    std::vector<std::string> changes;
    bool twoPicturesOfALineShown = false;
};

const std::set<int> allButtons { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
const std::set<int> closedImages { 1, 3, 5, 7, 9, 11 };
const std::set<int> openImages { 2, 4, 6, 8, 10, 12 };

struct PanelFixture : ::testing::Test {
    PanelFixture()
    {
        auto owned = std::make_unique<ScriptedPort>();
        port = owned.get();
        link = std::make_unique<link::AdapterLink>(std::move(owned));
        panel = std::make_unique<SwitchPanel>(*link, controls);
        panel->MainPort = "ttyX";
    }

    void statusReply(Bytes head, std::uint16_t firmware)
    {
        link->ReplyBuf.fill(0);
        std::copy(head.begin(), head.end(), link->ReplyBuf.begin());
        link->FirmwareVersion = firmware;
    }

    // An adapter that takes every mask written to it, or ignores writes.
    void adapterWithMask(std::uint8_t mask, bool takesWrites = true)
    {
        adapterMask = mask;
        port->adapter = [this, takesWrites](ScriptedPort& p, const Bytes& request, std::uint32_t) {
            if (request[0] == link::CmdWritePins) {
                if (takesWrites)
                    adapterMask = request[2];
                p.reply({ link::CmdWritePins, 1, adapterMask });
            } else if (request[0] == link::CmdReadPins) {
                p.reply({ link::CmdReadPins, 1, adapterMask });
            }
        };
    }

    std::vector<std::uint8_t> masksWritten() const
    {
        std::vector<std::uint8_t> masks;
        for (const auto& w : port->writes)
            if (w.bytes[0] == link::CmdWritePins)
                masks.push_back(w.bytes[2]);
        return masks;
    }

    ScriptedPort* port;
    std::unique_ptr<link::AdapterLink> link;
    RecordingControls controls;
    std::unique_ptr<SwitchPanel> panel;
    std::uint8_t adapterMask = 0;
};

TEST_F(PanelFixture, AllClosedAndAllOpenOnSixLineFirmware)
{
    statusReply({ 0x5D, 1, 0x3F }, 0x2000);
    panel->StatusUpdate();
    EXPECT_EQ(controls.visibleImages, closedImages);
    EXPECT_EQ(controls.enabledButtons, allButtons);

    statusReply({ 0x5D, 1, 0x00 }, 0x2000);
    panel->StatusUpdate();
    EXPECT_EQ(controls.visibleImages, openImages);
    EXPECT_FALSE(controls.twoPicturesOfALineShown);
}

TEST_F(PanelFixture, RedrawFollowsTheFixedOrderOfLinesAndButtons)
{
    statusReply({ 0x5D, 1, 0x01 }, 0x1000);
    panel->StatusUpdate();
    const std::vector<std::string> expected { "hide I6", "show I5", "enable B5", "enable B6", "enable B1",
        "enable B2", "enable B3", "enable B4", "enable B7", "enable B8", "enable B9", "enable B10", "enable B11",
        "enable B12", "hide I11", "show I12", "hide I1", "show I2", "hide I3", "show I4", "hide I7", "show I8",
        "hide I9", "show I10" };
    EXPECT_EQ(controls.changes, expected);
}

TEST_F(PanelFixture, EveryFirmwareWithTopBitsSetOffersSixLines)
{
    for (std::uint16_t firmware : { 0x1000, 0x2000, 0x3000, 0xF000 }) {
        RecordingControls fresh;
        SwitchPanel p(*link, fresh);
        statusReply({ 0x5D, 1, 0x00 }, firmware);
        p.StatusUpdate();
        EXPECT_EQ(fresh.enabledButtons, allButtons) << std::hex << firmware;
    }
}

struct InvalidReply {
    const char* name;
    Bytes head;
};

class NoValidStatus : public PanelFixture, public ::testing::WithParamInterface<InvalidReply> { };

TEST_P(NoValidStatus, ChangesNothing)
{
    statusReply({ 0x5D, 1, 0x3F }, 0x2000);
    panel->StatusUpdate();
    controls.changes.clear();

    statusReply(GetParam().head, 0x2000);
    panel->StatusUpdate();

    EXPECT_TRUE(controls.changes.empty());
    EXPECT_EQ(panel->PinMask, 0x3F);
}

INSTANTIATE_TEST_SUITE_P(Heads, NoValidStatus,
    ::testing::Values(InvalidReply { "Zeros", {} }, InvalidReply { "LengthTwo", { 0x5D, 2, 0x00, 0x00 } },
        InvalidReply { "OtherCommand", { 0x5E, 1, 0x00 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelFixture, OldFirmwareOffersOnlyThePin15Line)
{
    statusReply({ 0x5D, 1, 0xC0 }, 0x0F00);
    panel->StatusUpdate();
    EXPECT_EQ(controls.enabledButtons, (std::set<int> { 5, 6 }));
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 6 }));

    adapterWithMask(0xC0);
    panel->click(5);
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0xC1 }));
    EXPECT_EQ(controls.enabledButtons, (std::set<int> { 5, 6 }));
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 5 }));
}

TEST_F(PanelFixture, NewMaskComesFromTheReportedMaskAndKeepsBitsSixAndSeven)
{
    statusReply({ 0x5D, 1, 0xC1 }, 0x2000);
    panel->StatusUpdate();
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 5, 12, 2, 4, 8, 10 }));

    adapterWithMask(0xC1);
    panel->click(6);  // pin 15 off
    panel->click(11); // K-line on
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0xC0, 0xC2 }));
    EXPECT_EQ(panel->PinMask, 0xC2);
}

TEST_F(PanelFixture, SwitchingSendsTheWriteThenTheReadOverOneOpening)
{
    statusReply({ 0x5D, 1, 0x00 }, 0x2000);
    panel->StatusUpdate();
    adapterWithMask(0x00);

    panel->click(3);

    ASSERT_EQ(port->writes.size(), 2u);
    EXPECT_EQ(port->writes[0].bytes, (Bytes { 0x5E, 1, 0x04 }));
    EXPECT_EQ(port->writes[1].bytes, (Bytes { 0x5D, 0 }));
    EXPECT_EQ(std::count(port->calls.begin(), port->calls.end(), "open"), 1);
    EXPECT_FALSE(port->isOpen());
    EXPECT_TRUE(controls.visibleImages.contains(3));
    EXPECT_EQ(controls.enabledButtons, allButtons);
}

TEST_F(PanelFixture, OnForALineAlreadyOnStillWritesAndReadsBack)
{
    statusReply({ 0x5D, 1, 0x08 }, 0x2000);
    panel->StatusUpdate();
    adapterWithMask(0x08);
    panel->click(1);
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0x08 }));
    EXPECT_EQ(controls.enabledButtons, allButtons);
}

TEST_F(PanelFixture, AnIgnoredWriteShowsTheReportedStateAndReenables)
{
    statusReply({ 0x5D, 1, 0x00 }, 0x2000);
    panel->StatusUpdate();
    adapterWithMask(0x00, false);
    panel->click(7);
    EXPECT_TRUE(controls.visibleImages.contains(8));
    EXPECT_EQ(controls.enabledButtons, allButtons);
}

TEST_F(PanelFixture, FreezesWhenThePortWillNotOpenOrTheStatusGoesUnanswered)
{
    for (bool openFails : { true, false }) {
        SCOPED_TRACE(openFails ? "open fails" : "status unanswered");
        statusReply({ 0x5D, 1, 0x01 }, 0x2000);
        panel->StatusUpdate();
        const std::set<int> pictures = controls.visibleImages;
        port->adapter = nullptr;
        port->failAt.clear();
        if (openFails)
            port->failAt["open"] = std::count(port->calls.begin(), port->calls.end(), "open") + 1;

        panel->click(6);

        EXPECT_TRUE(controls.enabledButtons.empty());
        EXPECT_EQ(controls.visibleImages, pictures);
        EXPECT_EQ(panel->PinMask, 0x01);
    }
}

TEST(ModelCaption, ChosenByTheTopFourBits)
{
    const std::pair<std::uint16_t, std::string_view> cases[] {
        { 0x0000, "KORVAN v1.0-v1.4 SWITCHDESK" }, { 0x0FFF, "KORVAN v1.0-v1.4 SWITCHDESK" },
        { 0x1000, "KORVAN v1.9 SWITCHDESK" }, { 0x1FFF, "KORVAN v1.9 SWITCHDESK" },
        { 0x2000, "KORVAN v2.0 SWITCHDESK" }, { 0x2FFF, "KORVAN v2.0 SWITCHDESK" },
        { 0x3000, "KORVAN SWITCHDESK" }, { 0x8000, "KORVAN SWITCHDESK" }, { 0xFFFF, "KORVAN SWITCHDESK" },
    };
    for (const auto& [firmware, caption] : cases)
        EXPECT_EQ(modelCaption(firmware), caption) << std::hex << firmware;
}

TEST(StartupOutcome, OneMessagePerFailureAndACaptionOnSuccess)
{
    const StartupOutcome ok = startupOutcome(link::LinkOk, "/dev/ttyUSB0", 0x1ABC);
    EXPECT_TRUE(ok.windowOpens);
    EXPECT_EQ(ok.caption, "KORVAN v1.9 SWITCHDESK");

    const std::pair<int, std::string> failures[] {
        { link::LinkPortError, "COM PORT OPEN ERROR!" },
        { link::LinkNoAnswer, "KORVAN NOT FOUND ON COM12!" },
        { 255, "KORVAN NOT FOUND!" },
    };
    for (const auto& [result, message] : failures) {
        const StartupOutcome failed = startupOutcome(result, "COM12", 0x2000);
        EXPECT_FALSE(failed.windowOpens);
        EXPECT_EQ(failed.message, message);
        EXPECT_TRUE(failed.details.empty());
    }
}

TEST(StartupOutcome, APortRefusedForPermissionsKeepsItsMessageAndAddsTheFix)
{
    const link::PortFailure refused { link::PortError::PermissionDenied, "/dev/ttyUSB0: Permission denied" };
    const StartupOutcome failed = startupOutcome(link::LinkPortError, "/dev/ttyUSB0", 0, refused);
    EXPECT_EQ(failed.message, "COM PORT OPEN ERROR!");
    // The fix is the one this system's port backend gives.
    EXPECT_EQ(failed.details, "/dev/ttyUSB0: Permission denied\n\n" + link::portAccessHint("/dev/ttyUSB0"));

    const link::PortFailure busy { link::PortError::InUse, "/dev/ttyUSB0: Device or resource busy" };
    EXPECT_TRUE(startupOutcome(link::LinkPortError, "/dev/ttyUSB0", 0, busy).details.empty());
}

} // namespace
} // namespace korvan::panel
