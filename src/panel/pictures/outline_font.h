// Lettering at any size, for the pictures at densities other than 96 DPI.
//
// The glyph outlines are those of Liberation Serif (Bold and Regular, from
// Debian's fonts-liberation2, under the SIL Open Font License 1.1), whose
// font files are embedded unchanged at build time, so that the labels come out
// the same on every machine whatever fonts it has. stb_truetype reads them
// and rasterises each glyph with coverage anti-aliasing. No hinting: instead
// the height of the capitals is a whole number of pixels and the baseline lies
// on a pixel edge, so that the flat tops and feet of the letters are crisp.
#pragma once

#include "panel/pictures/pixel_buffer.h"

#include <string_view>

namespace korvan::pictures {

enum class Typeface {
    SerifBold,
    SerifRegular,
};

// `text` in black, its capitals capHeight pixels high standing on `baseline`
// (a pixel edge), from `left` on; horizontally condensed where needed so that
// it is no wider than maxWidth.
void drawLettering(PixelBuffer& image, std::string_view text, Typeface typeface, int capHeight, double left,
                   int baseline, double maxWidth);

} // namespace korvan::pictures
