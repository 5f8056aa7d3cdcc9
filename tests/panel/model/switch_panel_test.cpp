// The panel's behaviour against a scripted port and a recording front end,
// with the cycle on the panel's worker and its outcome handed back through a
// queue that the test's thread runs, as a toolkit's event loop would. These
// tests also run under ThreadSanitizer.
#include "panel/model/panel_cells.h"
#include "panel/model/switch_panel.h"

#include "support/scripted_port.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace korvan::panel {
namespace {

using link::testing::ScriptedPort;
using Bytes = std::vector<std::uint8_t>;

using namespace std::chrono_literals;

// The UI thread's side of a toolkit: tasks posted from any thread wait here
// until the test's thread runs them.
class UiLoop {
public:
    PostToUiThread poster()
    {
        return [this](std::function<void()> task) {
            {
                const std::lock_guard lock(mutex_);
                tasks_.push_back(std::move(task));
            }
            posted_.notify_one();
        };
    }

    // Waits for one posted task and runs it; false when none came in time.
    bool runOne(std::chrono::milliseconds patience = 10s)
    {
        std::unique_lock lock(mutex_);
        if (!posted_.wait_for(lock, patience, [this] { return !tasks_.empty(); }))
            return false;
        const std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        return true;
    }

    std::size_t waiting()
    {
        const std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
};

// Records every change, and the state it leaves, as a window would show it,
// and which threads made the changes.
class RecordingControls final : public PanelControls {
public:
    void setButtonEnabled(int button, bool enabled) override
    {
        threads.insert(std::this_thread::get_id());
        if (enabled)
            enabledButtons.insert(button);
        else
            enabledButtons.erase(button);
        changes.push_back((enabled ? "enable B" : "disable B") + std::to_string(button));
    }
    void setImageVisible(int image, bool visible) override
    {
        threads.insert(std::this_thread::get_id());
        if (visible)
            visibleImages.insert(image);
        else
            visibleImages.erase(image);
        changes.push_back((visible ? "show I" : "hide I") + std::to_string(image));
        for (const PanelCell& cell : PanelCells)
            twoPicturesOfALineShown
                |= visibleImages.contains(cell.closedImage) && visibleImages.contains(cell.openImage);
    }
    void showNotice(const std::string& text) override
    {
        threads.insert(std::this_thread::get_id());
        notice = text;
    }
    void setCaption(const std::string& text) override
    {
        caption = text;
        changes.push_back("caption " + text);
    }
    void showStartupFailure(const core::StartupOutcome& outcome) override { startupMessage = outcome.message; }
    void showBusy(bool busy) override
    {
        threads.insert(std::this_thread::get_id());
        busyShown = busy;
    }

    std::set<int> enabledButtons;
    std::set<int> visibleImages;
    std::vector<std::string> changes;
    bool twoPicturesOfALineShown = false;
    std::string notice;
    std::string caption;
    std::string startupMessage;
    bool busyShown = false;
    std::set<std::thread::id> threads;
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
        panel = std::make_unique<SwitchPanel>(*link, controls, ui.poster());
        panel->port = "ttyX";
    }

    // A click, and its outcome handed back and drawn.
    void clickAndWait(int button)
    {
        ASSERT_TRUE(panel->click(button)) << "Button" << button << " refused";
        ASSERT_TRUE(ui.runOne()) << "the cycle of Button" << button << " never ended";
    }

    void reported(std::optional<std::uint8_t> mask, std::uint16_t firmware)
    {
        panel->firmware = firmware;
        panel->showLineState(mask);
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

    UiLoop ui;
    ScriptedPort* port;
    std::unique_ptr<link::AdapterLink> link;
    RecordingControls controls;
    std::unique_ptr<SwitchPanel> panel;
    std::uint8_t adapterMask = 0;
};

TEST_F(PanelFixture, AllClosedAndAllOpenOnSixLineFirmware)
{
    reported(0x3F, 0x2000);
    EXPECT_EQ(controls.visibleImages, closedImages);
    EXPECT_EQ(controls.enabledButtons, allButtons);

    reported(0x00, 0x2000);
    EXPECT_EQ(controls.visibleImages, openImages);
    EXPECT_FALSE(controls.twoPicturesOfALineShown);
}

TEST_F(PanelFixture, EveryFirmwareWithTopBitsSetOffersSixLines)
{
    for (std::uint16_t firmware : { 0x1000, 0x2000, 0x3000, 0xF000 }) {
        RecordingControls fresh;
        SwitchPanel p(*link, fresh, ui.poster());
        p.firmware = firmware;
        p.showLineState(0x00);
        EXPECT_EQ(fresh.enabledButtons, allButtons) << std::hex << firmware;
        EXPECT_EQ(fresh.visibleImages, openImages) << std::hex << firmware;
    }
}

TEST_F(PanelFixture, NoReportedStateChangesNothing)
{
    reported(0x3F, 0x2000);
    controls.changes.clear();

    reported(std::nullopt, 0x2000);

    EXPECT_TRUE(controls.changes.empty());
    EXPECT_EQ(panel->lineState, 0x3F);
}

TEST_F(PanelFixture, StartTakesThePortFirmwareAndLineStateOfTheIdentifiedAdapter)
{
    panel->start({ link::ResultCode::LinkOk, "ttyY", 0x0F00, 0x01, {} });
    EXPECT_EQ(panel->port, "ttyY");
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 5 }));

    RecordingControls blank;
    SwitchPanel unanswered(*link, blank, ui.poster());
    unanswered.start({ link::ResultCode::LinkOk, "ttyY", 0x2000, std::nullopt, {} });
    EXPECT_TRUE(blank.changes.empty());
}

TEST_F(PanelFixture, OldFirmwareOffersOnlyThePin15Line)
{
    reported(0xC0, 0x0F00);
    EXPECT_EQ(controls.enabledButtons, (std::set<int> { 5, 6 }));
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 6 }));

    adapterWithMask(0xC0);
    clickAndWait(5);
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0xC1 }));
    EXPECT_EQ(controls.enabledButtons, (std::set<int> { 5, 6 }));
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 5 }));
}

TEST_F(PanelFixture, NewMaskComesFromTheAdapterAndKeepsBitsSixAndSeven)
{
    reported(0xC1, 0x2000);
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 5, 12, 2, 4, 8, 10 }));

    adapterWithMask(0xC1);
    clickAndWait(6);  // pin 15 off
    clickAndWait(11); // K-line on
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0xC0, 0xC2 }));
    EXPECT_EQ(panel->lineState, 0xC2);
}

TEST_F(PanelFixture, OnForALineAlreadyOnStillWritesAndReadsBack)
{
    reported(0x08, 0x2000);
    adapterWithMask(0x08);
    clickAndWait(1);
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0x08 }));
    EXPECT_EQ(controls.enabledButtons, allButtons);
}

TEST_F(PanelFixture, AnIgnoredWriteShowsTheReportedStateAndReenables)
{
    reported(0x00, 0x2000);
    adapterWithMask(0x00, false);
    clickAndWait(7);
    EXPECT_TRUE(controls.visibleImages.contains(8));
    EXPECT_EQ(controls.enabledButtons, allButtons);
}

// Nothing was sent: the panel is as it was, and says why, naming the port.
TEST_F(PanelFixture, APortThatWillNotOpenLeavesThePanelAsItWasAndSaysWhy)
{
    struct Case {
        const char* what;
        std::function<void(ScriptedPort&)> refuse;
        const char* reason;
    };
    const Case cases[] {
        { "refused", [](ScriptedPort& p) { p.failAt["open"] = 2; }, "ttyX: scripted failure of open" },
        { "held by another program", [](ScriptedPort& p) { p.opensRefusedAsBusy = 1000; },
          "ttyX: scripted: port in use, still after waiting 300 ms" },
    };
    reported(0x01, 0x2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        port->failAt.clear();
        port->opensRefusedAsBusy = 0;
        adapterWithMask(0x01);
        clickAndWait(5); // opens once, so the next open is the second
        const std::set<int> pictures = controls.visibleImages;
        c.refuse(*port);

        clickAndWait(6);

        EXPECT_EQ(controls.enabledButtons, allButtons);
        EXPECT_EQ(controls.visibleImages, pictures);
        EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0x01 }));
        EXPECT_EQ(controls.notice, std::string("Nothing was switched: the port could not be opened.\n") + c.reason);
        port->writes.clear();
    }

    // The port is free again: the next click switches, and the notice goes.
    port->opensRefusedAsBusy = 0;
    clickAndWait(6);
    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0x00 }));
    EXPECT_EQ(controls.notice, "");
}

// Once the cycle has begun and no state came back, nothing shown can be
// trusted: the buttons stay disabled for good and no click is taken.
TEST_F(PanelFixture, AStatusGoneUnansweredFreezesThePanel)
{
    for (bool answersBefore : { false, true }) {
        SCOPED_TRACE(answersBefore ? "no state after the write" : "no state before it");
        RecordingControls fresh;
        SwitchPanel frozen(*link, fresh, ui.poster());
        frozen.port = "ttyX";
        frozen.firmware = 0x2000;
        frozen.showLineState(0x01);
        const std::set<int> pictures = fresh.visibleImages;
        port->writes.clear();
        int reads = 0;
        port->adapter = [&](ScriptedPort& p, const Bytes& request, std::uint32_t) {
            if (request[0] == link::CmdReadPins && answersBefore && reads++ == 0)
                p.reply({ link::CmdReadPins, 1, 0x01 });
        };

        ASSERT_TRUE(frozen.click(6));
        ASSERT_TRUE(ui.runOne());

        EXPECT_TRUE(fresh.enabledButtons.empty());
        EXPECT_EQ(fresh.visibleImages, pictures);
        EXPECT_EQ(frozen.lineState, 0x01);
        EXPECT_EQ(masksWritten().size(), answersBefore ? 1u : 0u);
        EXPECT_NE(fresh.notice.find("ttyX"), std::string::npos) << fresh.notice;
        EXPECT_NE(fresh.notice.find("Press F5"), std::string::npos) << fresh.notice;
        EXPECT_FALSE(frozen.click(5));
        EXPECT_FALSE(frozen.busy());
    }
}

// The cycle runs off the UI thread; while it runs every button is disabled,
// and a click made meanwhile is refused, not kept for later.
TEST_F(PanelFixture, AClickDuringACycleIsNeverActedOn)
{
    reported(0x00, 0x2000);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    adapterWithMask(0x00);
    auto answer = port->adapter;
    port->adapter = [&, answer](ScriptedPort& p, const Bytes& request, std::uint32_t baud) {
        if (request[0] == link::CmdWritePins)
            released.wait_for(10s); // the adapter takes its time
        answer(p, request, baud);
    };

    ASSERT_TRUE(panel->click(1));
    EXPECT_TRUE(panel->busy());
    EXPECT_TRUE(controls.enabledButtons.empty());
    EXPECT_TRUE(controls.busyShown);
    EXPECT_FALSE(panel->click(3)) << "a disabled button was acted on";
    EXPECT_FALSE(panel->click(1));
    release.set_value();
    ASSERT_TRUE(ui.runOne());

    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0x08 }));
    EXPECT_EQ(controls.enabledButtons, allButtons);
    EXPECT_FALSE(controls.busyShown);
    EXPECT_FALSE(panel->busy());
    EXPECT_EQ(ui.waiting(), 0u);
    // Every control was changed on the test's thread, which plays the UI thread.
    EXPECT_EQ(controls.threads, std::set<std::thread::id> { std::this_thread::get_id() });
}

TEST_F(PanelFixture, ABlankPanelOrALineTheFirmwareDoesNotOfferTakesNoClick)
{
    adapterWithMask(0x00);
    EXPECT_FALSE(panel->click(5)) << "blank panel";
    reported(0x00, 0x0F00);
    EXPECT_FALSE(panel->click(1)) << "pin 1 on old firmware";
    EXPECT_TRUE(port->writes.empty());
    EXPECT_TRUE(panel->click(5));
    EXPECT_TRUE(ui.runOne());
}

// The window may close during a cycle: the panel waits for the worker, which
// owns the link until then, and the outcome it posted is never run.
TEST_F(PanelFixture, APanelDestroyedDuringACycleWaitsForIt)
{
    reported(0x00, 0x2000);
    adapterWithMask(0x00);
    auto answer = port->adapter;
    port->adapter = [answer](ScriptedPort& p, const Bytes& request, std::uint32_t baud) {
        std::this_thread::sleep_for(20ms);
        answer(p, request, baud);
    };
    ASSERT_TRUE(panel->click(1));

    panel.reset();

    EXPECT_EQ(masksWritten(), (std::vector<std::uint8_t> { 0x08 }));
    EXPECT_EQ(ui.waiting(), 1u);
}

TEST_F(PanelFixture, StartUpNamesTheWindowThenDrawsOrShowsTheOneMessage)
{
    ASSERT_TRUE(panel->startUp([](link::AdapterLink&) {
        return core::Identification { link::ResultCode::LinkOk, "ttyY", 0x2000, 0x08, {} };
    }));
    EXPECT_EQ(controls.caption, "KORVAN v2.0 SWITCHDESK");
    EXPECT_EQ(controls.changes.front(), "caption KORVAN v2.0 SWITCHDESK");
    EXPECT_EQ(panel->port, "ttyY");
    EXPECT_TRUE(controls.visibleImages.contains(1));

    RecordingControls failed;
    SwitchPanel absent(*link, failed, ui.poster());
    EXPECT_FALSE(absent.startUp([](link::AdapterLink&) {
        return core::Identification { link::ResultCode::LinkNoAnswer, "COM12", 0, {}, {} };
    }));
    EXPECT_EQ(failed.startupMessage, "KORVAN NOT FOUND ON COM12!");
    EXPECT_TRUE(failed.changes.empty());
}

int opens(const ScriptedPort& port) { return static_cast<int>(std::ranges::count(port.calls, std::string("open"))); }

std::vector<Bytes> requests(const ScriptedPort& port)
{
    std::vector<Bytes> sent;
    for (const auto& w : port.writes)
        sent.push_back(w.bytes);
    return sent;
}

// F5: one read on its own open, nothing written, and the panel redrawn from
// what the adapter reports now, here a state another program switched.
TEST_F(PanelFixture, ReadAgainRedrawsWhatTheAdapterReportsAndWritesNothing)
{
    reported(0x00, 0x2000);
    adapterWithMask(0x05);

    ASSERT_TRUE(panel->readAgain());
    EXPECT_TRUE(controls.enabledButtons.empty());
    EXPECT_FALSE(panel->readAgain()) << "a second read while one runs";
    EXPECT_FALSE(panel->click(1)) << "a click while a read runs";
    ASSERT_TRUE(ui.runOne());

    EXPECT_EQ(requests(*port), (std::vector<Bytes> { { link::CmdReadPins, 0 } }));
    EXPECT_EQ(panel->lineState, 0x05);
    EXPECT_EQ(controls.visibleImages, (std::set<int> { 3, 5, 12, 2, 8, 10 }));
    EXPECT_EQ(controls.enabledButtons, allButtons);
    EXPECT_FALSE(controls.busyShown);
    EXPECT_EQ(opens(*port), 1);
}

TEST_F(PanelFixture, ReadAgainNeedsThePortStartUpFound)
{
    panel->port.clear();
    EXPECT_FALSE(panel->readAgain());
    EXPECT_TRUE(port->writes.empty());
}

// A read that finds the port refused changes nothing and says so; one that
// gets no state freezes the panel like a click; a read that gets the state
// again is the way out of a frozen panel.
TEST_F(PanelFixture, ReadAgainWhenThePortOrTheAdapterFailsAndAfterwards)
{
    reported(0x01, 0x2000);
    const std::set<int> pictures = controls.visibleImages;
    adapterWithMask(0x01);
    port->failAt["open"] = 1;

    ASSERT_TRUE(panel->readAgain());
    ASSERT_TRUE(ui.runOne());
    EXPECT_EQ(controls.enabledButtons, allButtons);
    EXPECT_EQ(controls.visibleImages, pictures);
    EXPECT_EQ(controls.notice, "Nothing was read: the port could not be opened.\nttyX: scripted failure of open");

    port->failAt.clear();
    port->adapter = nullptr; // silent
    ASSERT_TRUE(panel->readAgain());
    ASSERT_TRUE(ui.runOne());
    EXPECT_TRUE(controls.enabledButtons.empty());
    EXPECT_EQ(controls.visibleImages, pictures);
    EXPECT_NE(controls.notice.find("Press F5"), std::string::npos) << controls.notice;
    EXPECT_FALSE(panel->click(5));

    adapterWithMask(0x00);
    ASSERT_TRUE(panel->readAgain());
    ASSERT_TRUE(ui.runOne());
    EXPECT_EQ(controls.enabledButtons, allButtons);
    EXPECT_EQ(controls.visibleImages, openImages);
    EXPECT_EQ(controls.notice, "");
    EXPECT_TRUE(masksWritten().empty());
}

// Old firmware says in the notice line why ten buttons are grey; a notice
// about a click takes the line for a while, and the note comes back.
TEST_F(PanelFixture, OldFirmwareSaysSoUnderThePanel)
{
    struct Case {
        std::uint16_t firmware;
        std::string note;
    };
    for (const Case& c : { Case { 0x0F00, std::string(OldFirmwareNote) }, Case { 0x1000, "" } }) {
        SCOPED_TRACE(c.firmware);
        RecordingControls fresh;
        SwitchPanel p(*link, fresh, ui.poster());
        p.start({ link::ResultCode::LinkOk, "ttyX", c.firmware, std::nullopt, {} });
        EXPECT_EQ(fresh.notice, c.note);
        p.start({ link::ResultCode::LinkOk, "ttyX", c.firmware, 0x00, {} });
        EXPECT_EQ(fresh.notice, c.note);

        adapterWithMask(0x00);
        port->failAt["open"] = opens(*port) + 1;
        ASSERT_TRUE(p.click(5));
        ASSERT_TRUE(ui.runOne());
        EXPECT_EQ(fresh.notice.rfind("Nothing was switched", 0), 0u) << fresh.notice;
        port->failAt.clear();
        ASSERT_TRUE(p.click(5));
        ASSERT_TRUE(ui.runOne());
        EXPECT_EQ(fresh.notice, c.note);
    }
}

TEST(AdapterEntry, NamesThePortAndTheFirmwareInFourHexDigits)
{
    EXPECT_EQ(adapterEntry("COM5", 0x2000), "Adapter on COM5, firmware 0x2000");
    EXPECT_EQ(adapterEntry("/dev/ttyUSB0", 0x0F0A), "Adapter on /dev/ttyUSB0, firmware 0x0F0A");
}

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
