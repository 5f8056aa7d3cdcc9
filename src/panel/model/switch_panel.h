// The switch panel's behaviour, apart from any window system.
//
// StatusUpdate brings the twelve buttons and twelve pictures into line with a
// line state the adapter reported; BUTON runs the core's switching cycle and
// redraws from what the adapter reports afterwards, never from what was
// asked. While a cycle runs every button is disabled; a cycle that ends
// without a reported state leaves them disabled for good (frozen), with the
// pictures as they were, because nothing shown could then be trusted. A
// front end implements PanelControls and forwards its clicks; a line's
// outgoing picture is always hidden before its partner shows.
#pragma once

#include "link/adapter_link.h"
#include "core/identification.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvan::panel {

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

    // After a successful start-up: takes the adapter's port and firmware and
    // draws the line state identification read.
    void start(const core::Identification& identified);
    // Draws a reported line state; without one changes nothing.
    void StatusUpdate(std::optional<std::uint8_t> reported);
    // Switches the line of PinBit on (SwitchOn non-zero) or off.
    void BUTON(std::uint8_t SwitchOn, std::uint8_t PinBit);
    // The click of ButtonN.
    void click(int button);

    std::string MainPort;
    std::uint16_t FirmwareVersion = 0;
    // The line state as last reported by the adapter.
    std::uint8_t PinMask = 0;

private:
    void showLine(std::uint8_t bit, int closedImage, int openImage);

    link::AdapterLink& link_;
    PanelControls& controls_;
};

} // namespace korvan::panel
