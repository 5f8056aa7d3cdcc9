/*
 * Runs the panel as a cycle of states. startUp discovers the adapter on the calling thread and
 * draws the first line state; after that, each switch or read disables the buttons, does its link
 * work on a worker thread and posts the outcome back, where finish or finishRead joins the worker
 * and redraws. Ready admits switching and reading, Frozen admits reading only, and Busy admits
 * neither, which keeps the link with one thread at a time. lineState holds the last reported mask,
 * to redraw from when the port could not be opened.
 */
#include "panel/model/switch_panel.h"

#include "core/adapter_lines.h"
#include "core/failure.h"
#include "panel/model/panel_cells.h"

#include <cstdio>
#include <span>

namespace korvan::panel {
namespace {

std::string portNotOpenedNotice(const char* nothingDone, const std::string& port, const link::PortFailure& failure)
{
    return std::string(nothingDone) + ": the port could not be opened.\n" + core::portFailureWords(failure, port);
}

std::string frozenNotice(const std::string& port)
{
    return "The adapter on " + port
        + " gave no line state; what is shown may be out of date.\nPress F5 to read the adapter again.";
}

} // namespace

std::string_view firmwareNote(std::uint16_t firmware)
{
    return core::offersAllLines(firmware) ? std::string_view {} : OldFirmwareNote;
}

std::string adapterEntry(const std::string& port, std::uint16_t firmware)
{
    char version[8];
    // Four hex digits and the terminating null fit the buffer; 0x1A is written as 001A.
    std::snprintf(version, sizeof version, "%04X", static_cast<unsigned>(firmware));
    return "Adapter on " + port + ", firmware 0x" + version;
}

SwitchPanel::SwitchPanel(link::AdapterLink& link, PanelControls& controls, PostToUiThread postToUi)
    : link_(link)
    , controls_(controls)
    , postToUi_(std::move(postToUi))
{
}

SwitchPanel::~SwitchPanel()
{
    // Destroying a joinable std::thread ends the program, so this waits for a running cycle to
    // complete.
    if (worker_.joinable())
        worker_.join();
}

bool SwitchPanel::startUp(const DiscoveryStep& discover)
{
    const core::Identification identified = discover(link_);
    const core::StartupOutcome outcome = core::startupOutcome(identified, controls_.shownPort(identified.port));
    if (!outcome.windowOpens) {
        controls_.showStartupFailure(outcome);
        return false;
    }
    controls_.setCaption(outcome.caption);
    start(identified);
    return true;
}

void SwitchPanel::start(const core::Identification& identified)
{
    port = identified.port;
    // Set before showLineState, which reads firmware to decide how many lines to enable.
    firmware = identified.firmware;
    showLineState(identified.lineState);
    showNoticeOrNote({});
}

void SwitchPanel::showNoticeOrNote(const std::string& notice)
{
    controls_.showNotice(notice.empty() ? std::string(firmwareNote(firmware)) : notice);
}

void SwitchPanel::showLineState(std::optional<std::uint8_t> reported)
{
    // Without a report the pictures, the buttons and state_ all stay as they were.
    if (!reported)
        return;
    lineState = *reported;
    state_ = State::Ready;

    const PanelCell& pin15 = PanelCells.front();
    showLine(pin15.bit, pin15.closedImage, pin15.openImage);
    controls_.setButtonEnabled(pin15.onButton, true);
    controls_.setButtonEnabled(pin15.offButton, true);
    if (!core::offersAllLines(firmware))
        return;

    // The pin 15 row is handled above and skipped here, so it must remain the first in PanelCells.
    for (const PanelCell& cell : std::span(PanelCells).subspan(1)) {
        controls_.setButtonEnabled(cell.onButton, true);
        controls_.setButtonEnabled(cell.offButton, true);
        showLine(cell.bit, cell.closedImage, cell.openImage);
    }
}

void SwitchPanel::showLine(std::uint8_t bit, int closedImage, int openImage)
{
    // With lineState 0x03 and bit 0x02 the line is closed: picture 12 is hidden and picture 11
    // shown.
    const bool closed = (lineState & bit) != 0;
    controls_.setImageVisible(closed ? openImage : closedImage, false);
    controls_.setImageVisible(closed ? closedImage : openImage, true);
}

bool SwitchPanel::switchLine(bool on, std::uint8_t bit)
{
    if (state_ != State::Ready || (core::switchableBits(firmware) & bit) == 0)
        return false;
    // Busy is set before the thread starts, so a further click is refused and cannot assign over a
    // running worker. The worker gets its own copies of port and firmware.
    beginCycle();
    // The previous worker was joined when its outcome came back.
    worker_ = std::thread([this, port = this->port, firmware = this->firmware, on, bit] {
        // The link is the worker's alone until finish() runs.
        core::SwitchOutcome outcome = core::runSwitchCycle(
            link_, port, firmware, on ? core::LineSwitch::connect(bit) : core::LineSwitch::open(bit));
        // finish is posted, not called here, because it joins this very thread and touches the
        // controls.
        postToUi_([this, outcome = std::move(outcome)] { finish(outcome); });
    });
    return true;
}

void SwitchPanel::beginCycle()
{
    state_ = State::Busy;
    for (int button = 1; button <= ButtonCount; ++button)
        controls_.setButtonEnabled(button, false);
    controls_.showBusy(true);
}

bool SwitchPanel::readAgain()
{
    if (state_ == State::Busy || port.empty())
        return false;
    // Kept before beginCycle overwrites it with Busy, so that a port that fails to open can put it
    // back.
    const State before = state_;
    beginCycle();
    worker_ = std::thread([this, port = port, before] {
        core::SwitchOutcome outcome = core::runReadCycle(link_, port);
        postToUi_([this, outcome = std::move(outcome), before] { finishRead(outcome, before); });
    });
    return true;
}

void SwitchPanel::finishRead(const core::SwitchOutcome& outcome, State before)
{
    // The worker has posted its outcome and is ending. Joining it leaves worker_ free for the next
    // cycle's assignment.
    worker_.join();
    if (outcome.before) {
        showLineState(outcome.before);
        showNoticeOrNote({});
    } else if (outcome.failure == core::SwitchFailure::PortNotOpened) {
        // Nothing was read, so nothing about the panel changed either.
        state_ = before;
        // Redrawing from the stored mask enables the buttons that beginCycle disabled; a panel
        // that was Frozen keeps them disabled.
        if (before == State::Ready)
            showLineState(lineState);
        controls_.showNotice(portNotOpenedNotice("Nothing was read", port, outcome.portFailure));
    } else {
        state_ = State::Frozen;
        controls_.showNotice(frozenNotice(port));
    }
    controls_.showBusy(false);
}

bool SwitchPanel::click(int button)
{
    // Button 12 becomes switchLine(false, 0x02); a number outside 1 to 12 throws before anything
    // starts.
    const ButtonAction action = actionOfButton(button);
    return switchLine(action.switchOn != 0, action.pinBit);
}

void SwitchPanel::finish(const core::SwitchOutcome& outcome)
{
    worker_.join();
    if (outcome.failure == core::SwitchFailure::PortNotOpened) {
        // No line was touched, so the stored mask still holds; showing it also takes the panel
        // from Busy back to Ready.
        showLineState(lineState);
        controls_.showNotice(portNotOpenedNotice("Nothing was switched", port, outcome.portFailure));
    } else if (outcome.after) {
        showLineState(outcome.after);
        showNoticeOrNote({});
    } else {
        // The line state is now unknown, so the buttons stay disabled and switchLine refuses until
        // readAgain brings a new mask.
        state_ = State::Frozen;
        controls_.showNotice(frozenNotice(port));
    }
    controls_.showBusy(false);
}

} // namespace korvan::panel
