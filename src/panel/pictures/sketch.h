// What the line pictures are drawn with: conductors, switch blades, terminal
// rings, junction dots, a name plate and labels, each given in the design's
// 96-DPI coordinates and drawn for one density.
//
// Conductors run along whole design lines and end where they meet something
// (a Stop), so that at every density a bend stays square, a conductor stays
// centred on the ring it enters and a switch's gap stays as wide as its blade
// leaves it. At 96 DPI everything is drawn hard-edged and the labels in the
// compiled-in bitmap faces, exactly as the pictures have always been; at other
// densities round and slanted edges are anti-aliased, straight ones fall on
// pixel edges, and the labels are set in the outline font at that size.
#pragma once

#include "panel/pictures/design_grid.h"
#include "panel/pictures/pixel_buffer.h"
#include "panel/pictures/raster.h"
#include "panel/pictures/serif_font.h"

#include <string_view>

namespace korvan::pictures {

inline constexpr int RingDiameter = 10;
inline constexpr int DotDiameter = 6;

// Where a conductor ends along its length, by the design line it meets.
struct Stop {
    enum class Kind {
        At,      // half a stroke past the line: a bend, a junction or a free end
        ShortOf, // half a stroke before it: the gap a switch blade leaves
        Into,    // into the outline of a round frame centred on the line
    };
    Kind kind;
    int line;
    int frameDiameter = 0; // for Into: the frame's outer size across the conductor

    static Stop at(int line) { return { Kind::At, line }; }
    static Stop shortOf(int line) { return { Kind::ShortOf, line }; }
    static Stop intoRing(int line) { return { Kind::Into, line, RingDiameter }; }
    static Stop intoFrame(int line, int diameter) { return { Kind::Into, line, diameter }; }
};

class Sketch {
public:
    Sketch(PixelBuffer& image, const DesignGrid& grid);

    // A conductor along design row y from the stop on its left to the one on
    // its right; a vertical one along column x from the top stop to the bottom one.
    void horizontal(int y, Stop left, Stop right);
    void vertical(int x, Stop top, Stop bottom);
    // A switch blade from its hinge's centre to its free end's centre.
    void blade(Point hinge, Point freeEnd);
    // A hollow terminal ring and a filled junction dot, by their centres.
    void ring(Point centre);
    void dot(Point centre);
    // The name plate: a frame with half-circle ends, height high, its top-left
    // corner and far right column given, centred on row centreY.
    void namePlate(int left, int right, int centreY, int height);

    // A label whose bitmap lettering at 96 DPI has its top-left at topLeft;
    // elsewhere the outline lettering, as high as the face, centred on the
    // same row and starting at the same place, condensed if it would reach
    // past column `limit`.
    void label(std::string_view text, Face face, Smoothing smoothing, Point topLeft, int limit);

private:
    int edgeOf(Stop stop, bool lowEnd) const;
    Edges edges() const { return grid_.isDesign() ? Edges::Hard : Edges::Smooth; }

    PixelBuffer& image_;
    const DesignGrid& grid_;
};

} // namespace korvan::pictures
