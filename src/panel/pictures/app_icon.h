// The application icon: a yellow disc with a black rim carrying a black trefoil (a
// centre dot ringed by a thin yellow band, and three sectors 120 degrees apart that
// widen out to the rim: up, lower left, lower right). Outside the disc it is
// transparent.
//
// The drawing is a function of position, sampled on a grid inside each pixel. At
// 32 x 32 the samples are settled into the program's 16-colour look (black, yellow
// and a few dark-yellow pixels where the two meet, hard alpha); at every other size
// they give smoothed edges with partial alpha.
#pragma once

#include "panel/pictures/pixel_buffer.h"

namespace korvan::pictures {

inline constexpr int ClassicIconSize = 32;
inline constexpr int MinIconSize = 16;
inline constexpr int MaxIconSize = 256;

inline constexpr Rgba IconYellow { 0xFF, 0xFF, 0x00, 0xFF };
inline constexpr Rgba IconDarkYellow { 0x80, 0x80, 0x00, 0xFF };

// A size x size icon. Throws std::invalid_argument outside MinIconSize..MaxIconSize.
PixelBuffer renderAppIcon(int size);

} // namespace korvan::pictures
