// The switch panel's behaviour, apart from any window system.
//
// StatusUpdate brings the twelve buttons and twelve pictures into line with
// the adapter's last status reply; BUTON switches one line and redraws from
// what the adapter reports afterwards, never from what was asked. A front end
// implements PanelControls and forwards its clicks; the order of the calls on
// PanelControls is part of the behaviour: a line's outgoing picture is always
// hidden before its partner shows.
#pragma once

#include "adapter_link.h"

#include <cstdint>
#include <string>

namespace korvan::panel {

// Over an open link: writes the mask, then asks for the line state, whose
// reply (if a whole one came) is left in ReplyBuf for the caller to judge.
void writeMaskAndReadBack(link::AdapterLink& link, std::uint8_t mask);

class PanelControls {
public:
    virtual ~PanelControls() = default;
    virtual void setButtonEnabled(int button, bool enabled) = 0;
    virtual void setImageVisible(int image, bool visible) = 0;
    // Puts the changes so far on screen before an exchange blocks the thread.
    virtual void showNow() { }
};

class SwitchPanel {
public:
    SwitchPanel(link::AdapterLink& link, PanelControls& controls);

    // Draws the status reply in ReplyBuf; without a valid one changes nothing.
    void StatusUpdate();
    // Switches the line of PinBit on (SwitchOn non-zero) or off.
    void BUTON(std::uint8_t SwitchOn, std::uint8_t PinBit);
    // The click of ButtonN.
    void click(int button);

    std::string MainPort;
    // The line state as last reported by the adapter.
    std::uint8_t PinMask = 0;

private:
    void showLine(std::uint8_t bit, int closedImage, int openImage);

    link::AdapterLink& link_;
    PanelControls& controls_;
};

} // namespace korvan::panel
