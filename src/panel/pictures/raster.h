// The few shapes the line pictures are made of, drawn hard-edged (every pixel is
// either the colour or left alone) so that the pictures are the same on every
// machine. Boxes are inclusive pixel ranges. Round shapes are decided by the
// distance of each pixel's centre from the shape's spine: a point for circles, a
// horizontal segment for the half-circle-ended frame, so one rule covers both.
#pragma once

#include "panel/pictures/pixel_buffer.h"

namespace korvan::pictures {

inline constexpr int StrokeWidth = 2;

struct Point {
    int x = 0;
    int y = 0;
};

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

void fillBox(PixelBuffer& image, Box box, Rgba colour);

// Strokes are StrokeWidth thick, growing right of `left` and below `top`.
void horizontalStroke(PixelBuffer& image, int xFrom, int xTo, int top, Rgba colour);
void verticalStroke(PixelBuffer& image, int left, int yFrom, int yTo, Rgba colour);

// A straight stroke between two 2x2 end blocks given by their top-left pixels: one
// StrokeWidth run across the stroke for every row (steep) or column (shallow).
void slantedStroke(PixelBuffer& image, Point fromBlock, Point toBlock, Rgba colour);

// Outline of a box at least as wide as high whose left and right ends are half
// circles; a square box gives a ring. An outline as thick as half the height fills it.
void capsuleOutline(PixelBuffer& image, Box bounds, int thickness, Rgba colour);

inline constexpr int RingDiameter = 10;
inline constexpr int DotDiameter = 6;

// A terminal: a hollow ring RingDiameter across with a StrokeWidth outline.
void ring(PixelBuffer& image, Point topLeft, Rgba colour);
// A junction: a filled disc DotDiameter across.
void dot(PixelBuffer& image, Point topLeft, Rgba colour);

} // namespace korvan::pictures
