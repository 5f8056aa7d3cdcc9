// The lettering of the line pictures, as bitmaps compiled into the program rather
// than taken from an installed font, so that the labels come out the same on every
// machine. Only the characters the pictures use are drawn. Each glyph's bitmap is
// its whole advance, side bearings included, so text is laid out by butting cells.
// Smoothed type adds a few grey pixels along the edges of the ink, blended for a
// white ground, which is the only ground the pictures have.
#pragma once

#include "panel/pictures/pixel_buffer.h"
#include "panel/pictures/raster.h"

#include <string_view>

namespace korvan::pictures {

enum class Face {
    Serif10,        // digits and capitals 10 px high, 2-px stems
    SerifCapitals8, // capitals 8 px high
};

enum class Smoothing {
    Crisp,    // black ink only
    Smoothed, // black ink with grey edge pixels
};

int textHeight(Face face);
// Throws std::invalid_argument for a character the face does not have.
int textWidth(std::string_view text, Face face);
void drawText(PixelBuffer& image, Point topLeft, std::string_view text, Face face, Smoothing smoothing);

} // namespace korvan::pictures
