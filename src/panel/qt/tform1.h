// The one window of the switch desk.
//
// TForm1 is built invisible with its 24 controls, runs FormCreate (the common
// start-up of the panel model: discovery, then a caption and the line state,
// or one message), and only then may be shown. Everything the panel decides
// lives in SwitchPanel; this class applies those decisions to Qt widgets,
// forwards the clicks, and hands the outcome of a switching cycle, which runs
// on the panel's worker thread, back to the UI thread as a queued call. An
// X11 or Wayland window has no system menu of the program's own, so the port
// in use and "Read the adapter again" (F5) are in the window's context menu.
#pragma once

#include "core/startup_decision.h"
#include "link/adapter_link.h"
#include "panel/model/panel_cells.h"
#include "panel/model/panel_startup.h"
#include "panel/model/switch_panel.h"

#include <QWidget>

#include <array>

class QAction;
class QLabel;
class QPushButton;

namespace korvan::panel {

class TForm1 final : public QWidget, private PanelControls {
public:
    explicit TForm1(DiscoveryStep discover, QWidget* parent = nullptr);

    // Start-up: true when the window may be shown, false after the message
    // that ends the program has been shown and closed.
    bool FormCreate();
    // The click of ButtonN: the line and direction come from the panel's table.
    void ButtonClick(int button);
    // F5: reads the line state again and redraws it; writes nothing.
    void ReadAgain();

    QPushButton* button(int number) const { return buttons_.at(number - 1); }
    QLabel* image(int number) const { return images_.at(number - 1); }
    // The line under the panel that says why a click did not switch.
    QLabel* notice() const { return Notice; }
    // Whether a switching cycle is running.
    bool busy() const { return panel_.busy(); }
    // The context menu's entries: the adapter's port and firmware once
    // start-up found it, and the read.
    QAction* adapterAction() const { return AdapterAction; }
    QAction* readAgainAction() const { return ReadAgainAction; }

private:
    void setButtonEnabled(int button, bool enabled) override;
    void setImageVisible(int image, bool visible) override;
    void showNotice(const std::string& text) override;
    void setCaption(const std::string& caption) override;
    void showStartupFailure(const core::StartupOutcome& outcome) override;
    void showBusy(bool busy) override;

    void buildControls();

    // ButtonN and ImageN at [N - 1].
    std::array<QPushButton*, ButtonCount> buttons_ {};
    std::array<QLabel*, ImageCount> images_ {};
    QLabel* Notice;
    QAction* AdapterAction;
    QAction* ReadAgainAction;

    DiscoveryStep discover_;
    link::AdapterLink link_;
    SwitchPanel panel_;
    int pressed_ = 0; // the button whose cycle runs or ran last
};

} // namespace korvan::panel
