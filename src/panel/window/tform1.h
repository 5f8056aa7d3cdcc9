// The one window of the switch desk.
//
// TForm1 is built invisible with its 24 controls, runs FormCreate (discovery,
// then the outcome: a caption and the line state, or one message), and only
// then may be shown. Everything the panel decides lives in SwitchPanel; this
// class applies those decisions to Qt widgets and forwards the clicks.
#pragma once

#include "link/adapter_link.h"
#include "core/identification.h"
#include "core/startup_decision.h"
#include "panel/model/switch_panel.h"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace korvan::panel {

// Finds the adapter and identifies it through the link.
using DiscoveryStep = std::function<core::Identification(link::AdapterLink&)>;

class TForm1 final : public QWidget, private PanelControls {
public:
    explicit TForm1(DiscoveryStep discover, QWidget* parent = nullptr);

    // Start-up: true when the window may be shown, false after the message
    // that ends the program has been shown and closed.
    bool FormCreate();
    // The click of ButtonN: the line and direction come from the panel's table.
    void ButtonClick(int button);

    QPushButton* button(int number) const { return buttons_.at(number - 1); }
    QLabel* image(int number) const { return images_.at(number - 1); }
    const link::AdapterLink& adapterLink() const { return link_; }

private:
    void setButtonEnabled(int button, bool enabled) override;
    void setImageVisible(int image, bool visible) override;
    void showNow() override;

    void buildControls();
    void showStartupFailure(const core::StartupOutcome& outcome);

    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;
    QLabel* Image4;
    QPushButton* Button3;
    QPushButton* Button4;
    QLabel* Image5;
    QLabel* Image6;
    QPushButton* Button5;
    QPushButton* Button6;
    QLabel* Image7;
    QLabel* Image8;
    QPushButton* Button7;
    QPushButton* Button8;
    QLabel* Image9;
    QLabel* Image10;
    QPushButton* Button9;
    QPushButton* Button10;
    QLabel* Image11;
    QLabel* Image12;
    QPushButton* Button11;
    QPushButton* Button12;

    std::array<QPushButton*, 12> buttons_ {};
    std::array<QLabel*, 12> images_ {};

    DiscoveryStep discover_;
    link::AdapterLink link_;
    SwitchPanel panel_;
};

} // namespace korvan::panel
