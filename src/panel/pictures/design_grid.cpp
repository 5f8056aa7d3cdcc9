#include "panel/pictures/design_grid.h"

#include <stdexcept>

namespace korvan::pictures {
namespace {

// numerator / denominator rounded to the nearest whole number, halves up;
// both positive.
int roundedQuotient(int numerator, int denominator) { return (2 * numerator + denominator) / (2 * denominator); }

} // namespace

DesignGrid::DesignGrid(int dpi)
    : dpi_(dpi)
    , stroke_(0)
{
    if (dpi < DesignDpi)
        throw std::invalid_argument("DesignGrid: the pictures are drawn at 96 DPI or more");
    stroke_ = length(StrokeWidth);
}

int DesignGrid::length(int designPixels) const { return roundedQuotient(designPixels * dpi_, DesignDpi); }

int DesignGrid::diameter(int designDiameter) const
{
    // The stroke plus an even number of pixels, as near the scaled diameter as can be.
    return stroke_ + 2 * roundedQuotient(designDiameter * dpi_ - stroke_ * DesignDpi, 2 * DesignDpi);
}

int DesignGrid::before(int centre) const
{
    // centre * scale - stroke / 2, rounded.
    return roundedQuotient(2 * centre * dpi_ - stroke_ * DesignDpi, 2 * DesignDpi);
}

} // namespace korvan::pictures
