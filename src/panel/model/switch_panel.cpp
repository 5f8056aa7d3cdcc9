#include "switch_panel.h"

#include "pin_lines.h"

namespace korvan::panel {

void writeMaskAndReadBack(link::AdapterLink& link, std::uint8_t mask)
{
    link.ReplyBuf.fill(0);
    link.WriteBUFCAN(link::CmdWritePins, 1, { &mask, 1 });
    link.ReplyBuf.fill(0);
    link.WriteBUFCAN(link::CmdReadPins, 0, {});
}

SwitchPanel::SwitchPanel(link::AdapterLink& link, PanelControls& controls)
    : link_(link)
    , controls_(controls)
{
}

void SwitchPanel::StatusUpdate()
{
    const auto mask = statusMask(link_.ReplyBuf);
    if (!mask)
        return;
    PinMask = *mask;

    const PinLine& pin15 = PinLines.front();
    showLine(pin15.bit, pin15.closedImage, pin15.openImage);
    controls_.setButtonEnabled(pin15.onButton, true);
    controls_.setButtonEnabled(pin15.offButton, true);
    if (!offersAllLines(link_.FirmwareVersion))
        return;

    for (int button : { 1, 2, 3, 4, 7, 8, 9, 10, 11, 12 })
        controls_.setButtonEnabled(button, true);
    for (const PinLine& line : std::span(PinLines).subspan(1))
        showLine(line.bit, line.closedImage, line.openImage);
}

void SwitchPanel::showLine(std::uint8_t bit, int closedImage, int openImage)
{
    const bool closed = (PinMask & bit) != 0;
    controls_.setImageVisible(closed ? openImage : closedImage, false);
    controls_.setImageVisible(closed ? closedImage : openImage, true);
}

void SwitchPanel::BUTON(std::uint8_t SwitchOn, std::uint8_t PinBit)
{
    for (int button = 1; button <= ButtonCount; ++button)
        controls_.setButtonEnabled(button, false);
    controls_.showNow();
    if (link_.OpenCOMP(MainPort, 0) != link::LinkOk)
        return;

    writeMaskAndReadBack(link_, switchedMask(PinMask, SwitchOn, PinBit));
    link_.CloseCOMP();
    StatusUpdate();
}

void SwitchPanel::click(int button)
{
    const ButtonAction action = actionOfButton(button);
    BUTON(action.switchOn, action.pinBit);
}

} // namespace korvan::panel
