// The twelve pictures of the switch panel: for each of the six switchable lines of
// the diagnostic connector, one tile with its switch drawn closed (odd numbers) and
// one with it drawn open (the even number after it). The pair of a line differs only
// at the switch, so swapping one for the other reads as the switch moving.
//
//   1, 2    pin 1 to pins 4 and 5        7, 8    DDL-TX on pin 13
//   3, 4    pin 9 to pins 4 and 5        9, 10   DDL-CLK on pin 10
//   5, 6    pin 15 to pins 4 and 5       11, 12  K-LINE TX to pin 15, joined to pin 7
//
// Each tile is drawn for the density of the screen that shows it, filling the
// tile as the window lays it out there (TileWidth x TileHeight at 96 DPI,
// scaled and rounded elsewhere): at 96 DPI pixel for pixel as designed, at
// any other density with strokes, rings and lettering drawn at that size
// (see sketch.h), never by enlarging the 96-DPI tile.
#pragma once

#include "panel/pictures/design_grid.h"
#include "panel/pictures/pixel_buffer.h"

namespace korvan::pictures {

inline constexpr int LinePictureCount = 12;
inline constexpr int TileWidth = 78;
inline constexpr int TileHeight = 81;

// The tile of picture `imageNumber` (1 to 12) for a screen of `dpi` pixels per
// inch: TileWidth * dpi / 96 by TileHeight * dpi / 96, each rounded to the
// nearest pixel, halves up. Throws std::out_of_range for a picture number
// outside 1..12 and std::invalid_argument for a dpi below 96.
PixelBuffer renderLinePicture(int imageNumber, int dpi = DesignDpi);

} // namespace korvan::pictures
