#include "panel/pictures/line_pictures.h"

#include "panel/pictures/raster.h"
#include "panel/pictures/serif_font.h"

#include <stdexcept>
#include <string_view>

namespace korvan::pictures {
namespace {

enum class Switch { Closed, Open };

// Pin numbers stand right of their ring, one digit from column 63, two from 60.
void pinLabel(PixelBuffer& tile, int top, std::string_view number, Smoothing smoothing)
{
    const int left = number.size() == 1 ? 63 : 60;
    drawText(tile, { left, top }, number, Face::Serif10, smoothing);
}

void terminal(PixelBuffer& tile, Point ringTopLeft, std::string_view number, Smoothing smoothing)
{
    ring(tile, ringTopLeft, Black);
    pinLabel(tile, ringTopLeft.y, number, smoothing);
}

// One pin fed round the left side to a junction that serves pins 4 and 5; the
// switch breaks the left side, its blade hinged at the lower part.
void drawPinToPins4And5(PixelBuffer& tile, std::string_view pin, Switch state)
{
    terminal(tile, { 48, 12 }, pin, Smoothing::Smoothed);
    terminal(tile, { 48, 47 }, "4", Smoothing::Smoothed);
    terminal(tile, { 48, 61 }, "5", Smoothing::Smoothed);

    horizontalStroke(tile, 14, 47, 16, Black);
    if (state == Switch::Closed) {
        verticalStroke(tile, 14, 16, 59, Black);
    } else {
        verticalStroke(tile, 14, 16, 30, Black);
        verticalStroke(tile, 14, 45, 59, Black);
        slantedStroke(tile, { 14, 43 }, { 6, 31 }, Black);
    }
    horizontalStroke(tile, 14, 37, 58, Black);
    dot(tile, { 37, 56 }, Black);

    verticalStroke(tile, 39, 51, 66, Black);
    horizontalStroke(tile, 39, 47, 51, Black);
    horizontalStroke(tile, 39, 47, 65, Black);
}

// A named signal fed along one horizontal to its pin; the switch breaks the
// horizontal, its blade hinged at the left part and lifted to the right.
void drawSignalOnPin(PixelBuffer& tile, std::string_view pin, std::string_view signal, int signalLeft, Switch state)
{
    const int ringLeft = state == Switch::Closed ? 47 : 48;
    terminal(tile, { ringLeft, 33 }, pin, Smoothing::Crisp);
    if (state == Switch::Closed) {
        horizontalStroke(tile, 2, ringLeft - 1, 37, Black);
    } else {
        horizontalStroke(tile, 2, 20, 37, Black);
        horizontalStroke(tile, 32, ringLeft - 1, 37, Black);
        slantedStroke(tile, { 19, 36 }, { 30, 29 }, Black);
    }
    drawText(tile, { signalLeft, 48 }, signal, Face::Serif10, Smoothing::Crisp);
}

// The K-line leaves its name plate downwards, is tapped for pin 7 at a junction,
// and reaches pin 15 through the switch below that junction.
void drawKLine(PixelBuffer& tile, Switch state)
{
    capsuleOutline(tile, { 3, 2, 69, 21 }, StrokeWidth, Black);
    drawText(tile, { 10, 8 }, "K-LINE TX", Face::SerifCapitals8, Smoothing::Crisp);

    terminal(tile, { 48, 35 }, "7", Smoothing::Smoothed);
    terminal(tile, { 48, 61 }, "15", Smoothing::Smoothed);

    if (state == Switch::Closed) {
        verticalStroke(tile, 32, 22, 66, Black);
    } else {
        verticalStroke(tile, 32, 22, 46, Black);
        verticalStroke(tile, 32, 61, 66, Black);
        slantedStroke(tile, { 32, 59 }, { 24, 47 }, Black);
    }
    dot(tile, { 30, 37 }, Black);
    horizontalStroke(tile, 32, 47, 39, Black);
    horizontalStroke(tile, 32, 47, 65, Black);
}

} // namespace

PixelBuffer renderLinePicture(int imageNumber, int scale)
{
    if (imageNumber < 1 || imageNumber > LinePictureCount)
        throw std::out_of_range("renderLinePicture: picture number must be 1 to 12");
    if (scale < 1)
        throw std::invalid_argument("renderLinePicture: scale must be at least 1");

    PixelBuffer tile(TileWidth, TileHeight, White);
    const Switch state = imageNumber % 2 == 1 ? Switch::Closed : Switch::Open;
    switch ((imageNumber + 1) / 2) {
    case 1:
        drawPinToPins4And5(tile, "1", state);
        break;
    case 2:
        drawPinToPins4And5(tile, "9", state);
        break;
    case 3:
        drawPinToPins4And5(tile, "15", state);
        break;
    case 4:
        drawSignalOnPin(tile, "13", "DDL-TX", 9, state);
        break;
    case 5:
        drawSignalOnPin(tile, "10", "DDL-CLK", 2, state);
        break;
    default:
        drawKLine(tile, state);
        break;
    }
    return scale == 1 ? tile : scaledUp(tile, scale);
}

} // namespace korvan::pictures
