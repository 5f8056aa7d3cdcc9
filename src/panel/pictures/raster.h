// The few shapes the line pictures are made of, in black on their white ground.
//
// Boxes are filled whole pixels, always crisp. Round and slanted shapes are
// regions of the plane in continuous coordinates (pixel (x, y) covers
// [x, x+1) x [y, y+1)), inked in one of two ways:
//  - Edges::Hard: a pixel is black when the region holds its centre and is left
//    alone otherwise, as the 96-DPI pictures are drawn, the same on every machine;
//  - Edges::Smooth: a pixel is darkened by the share of the region over it,
//    counted on a grid of 16 x 16 points inside it, for the other densities.
// Both come from one test per shape, so the two are the same shape. A plain
// point count is all these few convex pieces need; letters, whose outlines are
// curves, are rasterised by stb_truetype (outline_font.h).
#pragma once

#include "panel/pictures/pixel_buffer.h"

namespace korvan::pictures {

struct Point {
    int x = 0;
    int y = 0;
};

// Inclusive pixel ranges.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Spot {
    double x = 0;
    double y = 0;
};

enum class Edges { Hard, Smooth };

void fillBox(PixelBuffer& image, Box box);

// Outline of a box at least as wide as high whose left and right ends are half
// circles; a square box gives a ring. An outline as thick as half the height fills it.
void capsuleOutline(PixelBuffer& image, Box bounds, int thickness, Edges edges);

// A straight stroke from one end's centre to the other's, `width` across its
// main direction (across x for a steep one, across y for a shallow one),
// continued half a width straight on at both ends so that each end is a square
// `width` wide centred on it.
void slantedStroke(PixelBuffer& image, Spot from, Spot to, double width, Edges edges);

} // namespace korvan::pictures
