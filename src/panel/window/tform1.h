// The one window of the switch desk.
//
// TForm1 is built invisible with its 24 controls, runs FormCreate (discovery,
// then the outcome: a caption and the line state, or one message), and only
// then may be shown. Everything the panel decides lives in SwitchPanel; this
// class applies those decisions to Qt widgets and forwards the clicks.
#pragma once

#include "adapter_link.h"
#include "discovery.h"
#include "startup_outcome.h"
#include "switch_panel.h"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

namespace korvan::panel {

// Finds the adapter and identifies it through the link.
using DiscoveryStep = std::function<discovery::Discovery(link::AdapterLink&)>;

class TForm1 final : public QWidget, private PanelControls {
public:
    explicit TForm1(DiscoveryStep discover, QWidget* parent = nullptr);

    // Start-up: true when the window may be shown, false after the message
    // that ends the program has been shown and closed.
    bool FormCreate();
    void StatusUpdate();
    void BUTON(std::uint8_t SwitchOn, std::uint8_t PinBit);

    void Button1Click() { BUTON(1, 0x08); }
    void Button2Click() { BUTON(0, 0x08); }
    void Button3Click() { BUTON(1, 0x04); }
    void Button4Click() { BUTON(0, 0x04); }
    void Button5Click() { BUTON(1, 0x01); }
    void Button6Click() { BUTON(0, 0x01); }
    void Button7Click() { BUTON(1, 0x10); }
    void Button8Click() { BUTON(0, 0x10); }
    void Button9Click() { BUTON(1, 0x20); }
    void Button10Click() { BUTON(0, 0x20); }
    void Button11Click() { BUTON(1, 0x02); }
    void Button12Click() { BUTON(0, 0x02); }

    QPushButton* button(int number) const { return buttons_.at(number - 1); }
    QLabel* image(int number) const { return images_.at(number - 1); }
    const link::AdapterLink& adapterLink() const { return link_; }

private:
    void setButtonEnabled(int button, bool enabled) override;
    void setImageVisible(int image, bool visible) override;
    void showNow() override;

    void buildControls();
    void showStartupFailure(const StartupOutcome& outcome);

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
