#include "panel/model/switch_panel.h"

#include "core/adapter_lines.h"
#include "panel/model/panel_cells.h"
#include "core/switch_cycle.h"

#include <span>

namespace korvan::panel {

SwitchPanel::SwitchPanel(link::AdapterLink& link, PanelControls& controls)
    : link_(link)
    , controls_(controls)
{
}

void SwitchPanel::start(const core::Identification& identified)
{
    MainPort = identified.port;
    FirmwareVersion = identified.firmware;
    StatusUpdate(identified.lineState);
}

void SwitchPanel::StatusUpdate(std::optional<std::uint8_t> reported)
{
    if (!reported)
        return;
    PinMask = *reported;

    const PanelCell& pin15 = PanelCells.front();
    showLine(pin15.bit, pin15.closedImage, pin15.openImage);
    controls_.setButtonEnabled(pin15.onButton, true);
    controls_.setButtonEnabled(pin15.offButton, true);
    if (!core::offersAllLines(FirmwareVersion))
        return;

    for (const PanelCell& cell : std::span(PanelCells).subspan(1)) {
        controls_.setButtonEnabled(cell.onButton, true);
        controls_.setButtonEnabled(cell.offButton, true);
        showLine(cell.bit, cell.closedImage, cell.openImage);
    }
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

    const core::SwitchOutcome outcome = core::runSwitchCycle(
        link_, MainPort, [&](std::uint8_t current) { return core::switchedMask(current, SwitchOn != 0, PinBit); });
    StatusUpdate(outcome.after);
}

void SwitchPanel::click(int button)
{
    const ButtonAction action = actionOfButton(button);
    BUTON(action.switchOn, action.pinBit);
}

} // namespace korvan::panel
