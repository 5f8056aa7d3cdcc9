#include "panel/pictures/sketch.h"

#include "panel/pictures/outline_font.h"

#include <cmath>

namespace korvan::pictures {
namespace {

// The square box of a round shape `diameter` across around a centre that the
// grid has placed, so that the box's edges fall on pixel edges.
Box squareAround(double centreX, double centreY, int diameter)
{
    const int left = static_cast<int>(std::lround(centreX - diameter / 2.0));
    const int top = static_cast<int>(std::lround(centreY - diameter / 2.0));
    return { left, top, left + diameter - 1, top + diameter - 1 };
}

} // namespace

Sketch::Sketch(PixelBuffer& image, const DesignGrid& grid)
    : image_(image)
    , grid_(grid)
{
}

int Sketch::edgeOf(Stop stop, bool lowEnd) const
{
    switch (stop.kind) {
    case Stop::Kind::At:
        return lowEnd ? grid_.before(stop.line) : grid_.after(stop.line);
    case Stop::Kind::ShortOf:
        return lowEnd ? grid_.after(stop.line) : grid_.before(stop.line);
    case Stop::Kind::Into:
        break;
    }
    // The frame's outer edge is a pixel edge (its diameter is even or odd as
    // the stroke is); the conductor goes half a stroke deeper, into the
    // outline, so that no seam shows between the two.
    const double halfFrame = grid_.diameter(stop.frameDiameter) / 2.0;
    const double centre = grid_.centre(stop.line);
    const int depth = grid_.stroke() / 2;
    return lowEnd ? static_cast<int>(std::lround(centre + halfFrame)) - depth
                  : static_cast<int>(std::lround(centre - halfFrame)) + depth;
}

void Sketch::horizontal(int y, Stop left, Stop right)
{
    fillBox(image_, { edgeOf(left, true), grid_.before(y), edgeOf(right, false) - 1, grid_.after(y) - 1 });
}

void Sketch::vertical(int x, Stop top, Stop bottom)
{
    fillBox(image_, { grid_.before(x), edgeOf(top, true), grid_.after(x) - 1, edgeOf(bottom, false) - 1 });
}

void Sketch::blade(Point hinge, Point freeEnd)
{
    slantedStroke(image_, { grid_.centre(hinge.x), grid_.centre(hinge.y) },
                  { grid_.centre(freeEnd.x), grid_.centre(freeEnd.y) }, grid_.stroke(), edges());
}

void Sketch::ring(Point centre)
{
    capsuleOutline(image_, squareAround(grid_.centre(centre.x), grid_.centre(centre.y), grid_.diameter(RingDiameter)),
                   grid_.stroke(), edges());
}

void Sketch::dot(Point centre)
{
    // As many strokes across at every density as in the design.
    const int diameter = grid_.stroke() * DotDiameter / StrokeWidth;
    capsuleOutline(image_, squareAround(grid_.centre(centre.x), grid_.centre(centre.y), diameter), diameter / 2 + 1,
                   edges());
}

void Sketch::namePlate(int left, int right, int centreY, int height)
{
    const int outer = grid_.diameter(height);
    const int top = static_cast<int>(std::lround(grid_.centre(centreY) - outer / 2.0));
    capsuleOutline(image_, { grid_.length(left), top, grid_.length(right + 1) - 1, top + outer - 1 }, grid_.stroke(),
                   edges());
}

void Sketch::label(std::string_view text, Face face, Smoothing smoothing, Point topLeft, int limit)
{
    if (grid_.isDesign()) {
        drawText(image_, topLeft, text, face, smoothing);
        return;
    }
    const int designHeight = textHeight(face);
    const int capHeight = grid_.length(designHeight);
    const int top = static_cast<int>(std::lround(grid_.centre(topLeft.y + designHeight / 2) - capHeight / 2.0));
    const double scale = grid_.scale();
    drawLettering(image_, text, face == Face::Serif10 ? Typeface::SerifBold : Typeface::SerifRegular, capHeight,
                  topLeft.x * scale, top + capHeight, (limit - topLeft.x) * scale);
}

} // namespace korvan::pictures
