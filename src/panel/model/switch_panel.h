// The switch panel's behaviour, apart from any window system.
//
// showLineState brings the twelve buttons and twelve pictures into line with a
// line state the adapter reported; switchLine runs the core's switching cycle and
// redraws from what the adapter reports afterwards, never from what was
// asked. The cycle runs on a worker thread so that the window keeps painting
// and moving while the adapter takes its time; its outcome comes back to the
// UI thread through the poster the toolkit provides, and everything that
// touches the controls or the panel's state runs there. While a cycle runs
// every button is disabled and clicks are refused, so a click made meanwhile
// is never acted on later. A click that could not open the port sent nothing:
// the panel comes back as it was and a notice says why. A cycle that began
// and ended without a reported state leaves the buttons disabled for good
// (frozen), with the pictures as they were, because nothing shown could then
// be trusted. readAgain (F5 in the windows) is the same cycle without the
// write: it redraws from what the adapter reports now, whoever switched it,
// and is the way out of a frozen panel. Nothing polls: between reads the port
// belongs to whatever other program uses the adapter. Firmware that offers
// the pin 15 line only says so in the notice line while nothing more urgent
// stands there. A front end implements PanelControls and forwards its clicks;
// a line's outgoing picture is always hidden before its partner shows.
#pragma once

#include "core/identification.h"
#include "core/startup_decision.h"
#include "core/switch_cycle.h"
#include "link/adapter_link.h"
#include "panel/model/panel_startup.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace korvan::panel {

class PanelControls {
public:
    virtual ~PanelControls() = default;
    virtual void setButtonEnabled(int button, bool enabled) = 0;
    virtual void setImageVisible(int image, bool visible) = 0;
    // Why the last click did not switch, as one or two lines; empty when
    // there is nothing to say.
    virtual void showNotice(const std::string& text) = 0;
    // Start-up: the caption of a window that opens, or the one message
    // before the program ends.
    virtual void setCaption(const std::string& caption) = 0;
    // The outcome names ports as shownPort gives them.
    virtual void showStartupFailure(const core::StartupOutcome& outcome) = 0;
    // A port's name as this window shows it in its texts.
    virtual std::string shownPort(const std::string& port) const { return port; }
    // A cycle began (true) or ended (false), for a wait cursor.
    virtual void showBusy(bool) { }
};

// The notice line's words while firmware below 0x1000 leaves ten buttons grey.
inline constexpr std::string_view OldFirmwareNote
    = "This firmware switches pin 15 only; the other five lines need firmware 0x1000 or later.";
// The firmware's note for the notice line; empty when it offers every line.
std::string_view firmwareNote(std::uint16_t firmware);
// Where a technician finds the port the desk uses (a window's system menu),
// e.g. "Adapter on COM5, firmware 0x2000".
std::string adapterEntry(const std::string& port, std::uint16_t firmware);
// The words of the command that reads the adapter again, and its key.
inline constexpr std::string_view ReadAgainEntry = "Read the adapter again";
inline constexpr std::string_view ReadAgainKey = "F5";

// Runs a task on the UI thread later, never inline: the toolkit's way of
// handing work from another thread to its event loop.
using PostToUiThread = std::function<void(std::function<void()> task)>;

class SwitchPanel {
public:
    SwitchPanel(link::AdapterLink& link, PanelControls& controls, PostToUiThread postToUi);
    // Waits for a cycle still running, which owns the link until it ends.
    ~SwitchPanel();
    SwitchPanel(const SwitchPanel&) = delete;
    SwitchPanel& operator=(const SwitchPanel&) = delete;

    // The start-up of FormCreate: identifies the adapter through the link,
    // then either names the window and draws the line state, or shows the
    // message that ends the program. True when the window may be shown.
    bool startUp(const DiscoveryStep& discover);
    // After a successful start-up: takes the adapter's port and firmware and
    // draws the line state identification read.
    void start(const core::Identification& identified);
    // Draws a reported line state; without one changes nothing.
    void showLineState(std::optional<std::uint8_t> reported);
    // Starts connecting (on) or opening the line of bit;
    // false, and nothing sent, unless the panel is ready and offers the line.
    bool switchLine(bool on, std::uint8_t bit);
    // The click of ButtonN, refused like switchLine.
    bool click(int button);
    // Starts reading the line state again, without identifying and without
    // writing; false while a cycle runs or before start-up found a port.
    bool readAgain();
    // Whether a cycle is running.
    bool busy() const { return state_ == State::Busy; }

    std::string port;
    std::uint16_t firmware = 0;
    // The line state as last reported by the adapter.
    std::uint8_t lineState = 0;

private:
    enum class State { Blank, Ready, Busy, Frozen };

    void showLine(std::uint8_t bit, int closedImage, int openImage);
    void beginCycle();
    void finish(const core::SwitchOutcome& outcome);
    void finishRead(const core::SwitchOutcome& outcome, State before);
    // The notice, or when there is none the firmware's note.
    void showNoticeOrNote(const std::string& notice);

    link::AdapterLink& link_;
    PanelControls& controls_;
    PostToUiThread postToUi_;
    State state_ = State::Blank;
    std::thread worker_;
};

} // namespace korvan::panel
