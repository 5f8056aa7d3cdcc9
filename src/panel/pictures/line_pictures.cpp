#include "panel/pictures/line_pictures.h"

#include "panel/pictures/design_grid.h"
#include "panel/pictures/sketch.h"

#include <stdexcept>
#include <string_view>

namespace korvan::pictures {
namespace {

enum class Switch { Closed, Open };

// Right of the pin numbers' rings, the labels may run up to this column.
constexpr int LabelLimit = 76;

// A terminal ring with its pin number right of it: one digit from column 63,
// two from 60, level with the ring.
void terminal(Sketch& sketch, Point centre, std::string_view number, Smoothing smoothing)
{
    sketch.ring(centre);
    const int left = number.size() == 1 ? 63 : 60;
    sketch.label(number, Face::Serif10, smoothing, { left, centre.y - RingDiameter / 2 }, LabelLimit);
}

// One pin fed round the left side to a junction that serves pins 4 and 5; the
// switch breaks the left side, its blade hinged at the lower part.
void drawPinToPins4And5(Sketch& sketch, std::string_view pin, Switch state)
{
    constexpr int Feed = 15;  // the left side
    constexpr int Rings = 53; // the terminals' column
    constexpr int Tap = 40;   // the junction's column
    terminal(sketch, { Rings, 17 }, pin, Smoothing::Smoothed);
    terminal(sketch, { Rings, 52 }, "4", Smoothing::Smoothed);
    terminal(sketch, { Rings, 66 }, "5", Smoothing::Smoothed);

    sketch.horizontal(17, Stop::at(Feed), Stop::intoRing(Rings));
    if (state == Switch::Closed) {
        sketch.vertical(Feed, Stop::at(17), Stop::at(59));
    } else {
        sketch.vertical(Feed, Stop::at(17), Stop::shortOf(32));
        sketch.vertical(Feed, Stop::at(44), Stop::at(59));
        sketch.blade({ Feed, 44 }, { 7, 32 });
    }
    sketch.horizontal(59, Stop::at(Feed), Stop::at(Tap));
    sketch.dot({ Tap, 59 });

    sketch.vertical(Tap, Stop::at(52), Stop::at(66));
    sketch.horizontal(52, Stop::at(Tap), Stop::intoRing(Rings));
    sketch.horizontal(66, Stop::at(Tap), Stop::intoRing(Rings));
}

// A named signal fed along one horizontal to its pin; the switch breaks the
// horizontal, its blade hinged at the left part and lifted to the right.
void drawSignalOnPin(Sketch& sketch, std::string_view pin, std::string_view signal, int signalLeft, Switch state)
{
    constexpr int Line = 38;
    // Drawn closed, the terminal has always stood one pixel further left.
    const int ring = state == Switch::Closed ? 52 : 53;
    terminal(sketch, { ring, Line }, pin, Smoothing::Crisp);
    if (state == Switch::Closed) {
        sketch.horizontal(Line, Stop::at(3), Stop::intoRing(ring));
    } else {
        sketch.horizontal(Line, Stop::at(3), Stop::at(20));
        sketch.horizontal(Line, Stop::shortOf(31), Stop::intoRing(ring));
        sketch.blade({ 20, 37 }, { 31, 30 });
    }
    sketch.label(signal, Face::Serif10, Smoothing::Crisp, { signalLeft, 48 }, LabelLimit);
}

// The K-line leaves its name plate downwards, is tapped for pin 7 at a junction,
// and reaches pin 15 through the switch below that junction.
void drawKLine(Sketch& sketch, Switch state)
{
    constexpr int Line = 33;
    constexpr int Rings = 53;
    constexpr int PlateCentre = 12;
    constexpr int PlateHeight = 20;
    sketch.namePlate(3, 69, PlateCentre, PlateHeight);
    // Kept within the plate: as wide as the bitmap lettering at most.
    sketch.label("K-LINE TX", Face::SerifCapitals8, Smoothing::Crisp, { 10, 8 }, 64);

    terminal(sketch, { Rings, 40 }, "7", Smoothing::Smoothed);
    terminal(sketch, { Rings, 66 }, "15", Smoothing::Smoothed);

    const Stop plate = Stop::intoFrame(PlateCentre, PlateHeight);
    if (state == Switch::Closed) {
        sketch.vertical(Line, plate, Stop::at(66));
    } else {
        sketch.vertical(Line, plate, Stop::shortOf(48));
        sketch.vertical(Line, Stop::at(60), Stop::at(66));
        sketch.blade({ Line, 60 }, { 25, 48 });
    }
    sketch.dot({ Line, 40 });
    sketch.horizontal(40, Stop::at(Line), Stop::intoRing(Rings));
    sketch.horizontal(66, Stop::at(Line), Stop::intoRing(Rings));
}

} // namespace

PixelBuffer renderLinePicture(int imageNumber, int dpi)
{
    if (imageNumber < 1 || imageNumber > LinePictureCount)
        throw std::out_of_range("renderLinePicture: picture number must be 1 to 12");
    const DesignGrid grid(dpi);

    PixelBuffer tile(grid.length(TileWidth), grid.length(TileHeight), White);
    Sketch sketch(tile, grid);
    const Switch state = imageNumber % 2 == 1 ? Switch::Closed : Switch::Open;
    switch ((imageNumber + 1) / 2) {
    case 1:
        drawPinToPins4And5(sketch, "1", state);
        break;
    case 2:
        drawPinToPins4And5(sketch, "9", state);
        break;
    case 3:
        drawPinToPins4And5(sketch, "15", state);
        break;
    case 4:
        drawSignalOnPin(sketch, "13", "DDL-TX", 9, state);
        break;
    case 5:
        drawSignalOnPin(sketch, "10", "DDL-CLK", 2, state);
        break;
    default:
        drawKLine(sketch, state);
        break;
    }
    return tile;
}

} // namespace korvan::pictures
