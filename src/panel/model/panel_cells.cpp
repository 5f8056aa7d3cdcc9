/*
 * Resolves a button or picture number to its row of PanelCells by linear search, and derives from
 * that row the line to switch or the words for a screen reader. The two lookups throw on a number
 * that no row holds, so the functions built on them make no check of their own.
 */
#include "panel/model/panel_cells.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace korvan::panel {

const PanelCell& cellOfButton(int button)
{
    const auto it = std::find_if(PanelCells.begin(), PanelCells.end(), [button](const PanelCell& cell) {
        return cell.onButton == button || cell.offButton == button;
    });
    if (it == PanelCells.end())
        throw std::out_of_range("no button " + std::to_string(button));
    return *it;
}

const PanelCell& cellOfImage(int image)
{
    const auto it = std::find_if(PanelCells.begin(), PanelCells.end(), [image](const PanelCell& cell) {
        return cell.closedImage == image || cell.openImage == image;
    });
    if (it == PanelCells.end())
        throw std::out_of_range("no image " + std::to_string(image));
    return *it;
}

const core::AdapterLine& lineOf(const PanelCell& cell) { return core::lineOfBit(cell.bit); }

ButtonAction actionOfButton(int button)
{
    const PanelCell& cell = cellOfButton(button);
    // Button 5 is the onButton of the 0x01 row and gives { 1, 0x01 }; button 6 is its offButton
    // and gives { 0, 0x01 }.
    return { std::uint8_t(cell.onButton == button ? 1 : 0), cell.bit };
}

std::string imageDescription(int image)
{
    const PanelCell& cell = cellOfImage(image);
    return std::string(lineOf(cell).label) + (cell.closedImage == image ? ": connected" : ": open");
}

std::string buttonDescription(int button)
{
    const PanelCell& cell = cellOfButton(button);
    return std::string(lineOf(cell).label) + (cell.onButton == button ? ": ON" : ": OFF");
}

} // namespace korvan::panel
