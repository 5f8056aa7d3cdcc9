// The twelve pictures of the switch panel: for each of the six switchable lines of
// the diagnostic connector, one tile with its switch drawn closed (odd numbers) and
// one with it drawn open (the even number after it). The pair of a line differs only
// at the switch, so swapping one for the other reads as the switch moving.
//
//   1, 2    pin 1 to pins 4 and 5        7, 8    DDL-TX on pin 13
//   3, 4    pin 9 to pins 4 and 5        9, 10   DDL-CLK on pin 10
//   5, 6    pin 15 to pins 4 and 5       11, 12  K-LINE TX to pin 15, joined to pin 7
//
// Tiles are drawn at their natural size and enlarged by whole pixels, so that
// high-density screens get the same drawing, sharp.
#pragma once

#include "panel/pictures/pixel_buffer.h"

namespace korvan::pictures {

inline constexpr int LinePictureCount = 12;
inline constexpr int TileWidth = 78;
inline constexpr int TileHeight = 81;

// The tile of picture `imageNumber` (1 to 12), TileWidth * scale by TileHeight * scale.
// Throws std::out_of_range for a picture number outside 1..12 and
// std::invalid_argument for a scale below 1.
PixelBuffer renderLinePicture(int imageNumber, int scale = 1);

} // namespace korvan::pictures
