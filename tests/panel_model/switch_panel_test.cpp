// The panel's behaviour against a scripted port and a recording front end.
#include "panel/model/panel_cells.h"
#include "panel/model/switch_panel.h"

#include "support/scripted_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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
    // A call is logged even if it changes nothing, so an empty list of changes proves that the
    // panel made no call at all.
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
        // Checked after every image call and never reset, so even a passing overlap is caught.
        // Showing image 1 while image 2 is still visible sets the flag, which means the panel has
        // to hide the old picture before it shows the new one.
        for (const PanelCell& cell : PanelCells)
            twoPicturesOfALineShown
                |= visibleImages.contains(cell.closedImage) && visibleImages.contains(cell.openImage);
    }

    std::set<int> enabledButtons;
    std::set<int> visibleImages;
    std::vector<std::string> changes;
    bool twoPicturesOfALineShown = false;
};

const std::set<int> allButtons { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
// Odd images show a closed line, the even ones after them the same line open.
const std::set<int> closedImages { 1, 3, 5, 7, 9, 11 };
const std::set<int> openImages { 2, 4, 6, 8, 10, 12 };

// The panel works on a real AdapterLink over a scripted port, and its effects are read from
// controls and from the port's writes. Members are destroyed in reverse order, so the panel goes
// before the controls and the link it refers to.
struct PanelFixture : ::testing::Test {
    PanelFixture()
    {
        auto owned = std::make_unique<ScriptedPort>();
        port = owned.get();
        link = std::make_unique<link::AdapterLink>(std::move(owned));
        panel = std::make_unique<SwitchPanel>(*link, controls);
        // Tests that go through reported() skip start(), which would otherwise set the port name.
        panel->MainPort = "ttyX";
    }

    // The firmware is set first because StatusUpdate() uses it to decide which lines to offer. A
    // nullopt mask stands for a status that went unanswered.
    void reported(std::optional<std::uint8_t> mask, std::uint16_t firmware)
    {
        panel->FirmwareVersion = firmware;
        panel->StatusUpdate(mask);
    }

    // An adapter that takes every mask written to it, or ignores writes.
    void adapterWithMask(std::uint8_t mask, bool takesWrites = true)
    {
        adapterMask = mask;
        // takesWrites is copied because the handler runs after this function has returned.
        // Requests other than reading or writing the pins get no reply.
        port->adapter = [this, takesWrites](ScriptedPort& p, const Bytes& request, std::uint32_t) {
            if (request[0] == link::CmdWritePins) {
                if (takesWrites)
                    adapterMask = request[2];
                // The reply carries the mask the adapter holds, not the one requested, so an
                // ignored write is answered with the old state.
                p.reply({ link::CmdWritePins, 1, adapterMask });
            } else if (request[0] == link::CmdReadPins) {
                p.reply({ link::CmdReadPins, 1, adapterMask });
            }
        };
    }

    // Covers the port's whole history, so masks from successive clicks add up in order. The mask
    // is the third byte of a write request.
    std::vector<std::uint8_t> masksWritten() const
    {
        std::vector<std::uint8_t> masks;
        for (const auto& w : port->writes)
            if (w.bytes[0] == link::CmdWritePins)
                masks.push_back(w.bytes[2]);
        return masks;
    }

    // Not owned: the link holds the port, and this pointer is valid as long as the link lives.
    ScriptedPort* port;
    std::unique_ptr<link::AdapterLink> link;
    RecordingControls controls;
    std::unique_ptr<SwitchPanel> panel;
    // The adapter's side of the state, kept apart from panel->PinMask so that the two can differ.
    std::uint8_t adapterMask = 0;
};

TEST_F(PanelFixture, AllClosedAndAllOpenOnSixLineFirmware)
{
    reported(0x3F, 0x2000);
    EXPECT_EQ(controls.visibleImages, closedImages);
    EXPECT_EQ(controls.enabledButtons, allButtons);

    // Going from 0x3F to 0x00 flips all six lines in one update, which gives every pair of
    // pictures a chance to overlap.
    reported(0x00, 0x2000);
    EXPECT_EQ(controls.visibleImages, openImages);
    EXPECT_FALSE(controls.twoPicturesOfALineShown);
}

TEST_F(PanelFixture, EveryFirmwareWithTopBitsSetOffersSixLines)
{
    for (std::uint16_t firmware : { 0x1000, 0x2000, 0x3000, 0xF000 }) {
        // New controls and a new panel for each version, so that buttons enabled by an earlier
        // round cannot hide a failure.
        RecordingControls fresh;
        SwitchPanel p(*link, fresh);
        p.FirmwareVersion = firmware;
        p.StatusUpdate(0x00);
        EXPECT_EQ(fresh.enabledButtons, allButtons) << std::hex << firmware;
        EXPECT_EQ(fresh.visibleImages, openImages) << std::hex << firmware;
    }
}

TEST_F(PanelFixture, NoReportedStateChangesNothing)
{
    reported(0x3F, 0x2000);
    // The log is emptied after a known state is set up, so whatever appears in it afterwards comes
    // from the unanswered status.
    controls.changes.clear();

    reported(std::nullopt, 0x2000);

    EXPECT_TRUE(controls.changes.empty());
    EXPECT_EQ(panel->PinMask, 0x3F);
}

TEST_F(PanelFixture, StartTakesThePortFirmwareAndLineStateOfTheIdentifiedAdapter)
{
    // The mask 0x01 closes pin 15, and 0x0F00 offers that line alone, so picture 5 is the single
    // one shown. The port name replaces the fixture's ttyX.
    panel->start({ link::ResultCode::LinkOk, "ttyY", 0x0F00, 0x01, {} });
    EXPECT_EQ(panel->MainPort, "ttyY");
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 5 }));

    RecordingControls blank;
    SwitchPanel unanswered(*link, blank);
    unanswered.start({ link::ResultCode::LinkOk, "ttyY", 0x2000, std::nullopt, {} });
    EXPECT_TRUE(blank.changes.empty());
}

TEST_F(PanelFixture, OldFirmwareOffersOnlyThePin15Line)
{
    reported(0xC0, 0x0F00);
    EXPECT_EQ(controls.enabledButtons, (std::set<int> { 5, 6 }));
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 6 }));

    // Button 5 adds bit 0x01 to 0xC0, giving 0xC1. The click must not bring back the ten buttons
    // this firmware does not offer.
    adapterWithMask(0xC0);
    panel->click(5);
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0xC1 }));
    EXPECT_EQ(controls.enabledButtons, (std::set<int> { 5, 6 }));
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 5 }));
}

TEST_F(PanelFixture, NewMaskComesFromTheAdapterAndKeepsBitsSixAndSeven)
{
    reported(0xC1, 0x2000);
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 5, 12, 2, 4, 8, 10 }));

    // Each click builds on the mask before it: 0xC1 without 0x01 is 0xC0, and 0xC0 with 0x02 is
    // 0xC2. Bits 6 and 7 stay set throughout.
    adapterWithMask(0xC1);
    panel->click(6);  // pin 15 off
    panel->click(11); // K-line on
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0xC0, 0xC2 }));
    EXPECT_EQ(panel->PinMask, 0xC2);
}

TEST_F(PanelFixture, OnForALineAlreadyOnStillWritesAndReadsBack)
{
    reported(0x08, 0x2000);
    adapterWithMask(0x08);
    // Pin 1 is bit 0x08, already set, so the new mask equals the old one. The write must still go
    // out rather than be skipped as needless.
    panel->click(1);
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0x08 }));
    EXPECT_EQ(controls.enabledButtons, allButtons);
}

TEST_F(PanelFixture, AnIgnoredWriteShowsTheReportedStateAndReenables)
{
    reported(0x00, 0x2000);
    adapterWithMask(0x00, false);
    panel->click(7);
    // Button 7 asked for a closed line, but the adapter still reports 0x00, so the open picture 8
    // has to stay.
    EXPECT_TRUE(controls.visibleImages.contains(8));
    EXPECT_EQ(controls.enabledButtons, allButtons);
}

TEST_F(PanelFixture, FreezesWhenThePortWillNotOpenOrTheStatusGoesUnanswered)
{
    for (bool openFails : { true, false }) {
        SCOPED_TRACE(openFails ? "open fails" : "status unanswered");
        // Brings the buttons back after the round before froze them; without it the second round
        // would pass on leftovers.
        reported(0x01, 0x2000);
        const std::set<int> pictures = controls.visibleImages;
        port->adapter = nullptr;
        port->failAt.clear();
        // failAt takes the number of the call that is to fail, counted from the start of the test.
        // Adding one to the opens so far picks the next: after two opens, the third fails.
        if (openFails)
            port->failAt["open"] = std::count(port->calls.begin(), port->calls.end(), "open") + 1;

        panel->click(6);

        EXPECT_TRUE(controls.enabledButtons.empty());
        EXPECT_EQ(controls.visibleImages, pictures);
        EXPECT_EQ(panel->PinMask, 0x01);
        EXPECT_TRUE(masksWritten().empty());
    }
}

// Sets drop duplicates, so a button or picture used by two lines would leave fewer than twelve
// entries. The bits are checked for overlap as they are gathered and must end as 0x3F, the low
// six.
TEST(PanelCells, EveryButtonAndPictureBelongsToExactlyOneLine)
{
    std::set<int> buttons, images;
    std::uint8_t bits = 0;
    for (const PanelCell& cell : PanelCells) {
        buttons.insert({ cell.onButton, cell.offButton });
        images.insert({ cell.closedImage, cell.openImage });
        EXPECT_EQ(bits & cell.bit, 0) << "bit used twice";
        bits |= cell.bit;
        EXPECT_EQ(lineOf(cell).bit, cell.bit);
    }
    EXPECT_EQ(buttons, allButtons);
    EXPECT_EQ(images.size(), 12u);
    EXPECT_EQ(bits, 0x3F);
    EXPECT_EQ(imageDescription(3), "pin 9 to pins 4 and 5: connected");
    EXPECT_EQ(buttonDescription(12), "K-LINE TX to pin 15: OFF");
    EXPECT_THROW(cellOfButton(13), std::out_of_range);
}

} // namespace
} // namespace korvan::panel
