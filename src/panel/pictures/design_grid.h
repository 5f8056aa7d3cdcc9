// Where the pictures' design falls at a display density.
//
// The pictures are designed on the 96-DPI pixel grid: conductors StrokeWidth
// pixels wide centred on whole design coordinates, and rings, junction dots and
// the name plate centred on such lines too. At dpi every length grows by
// dpi / 96, but snapped so that the drawing stays crisp and even:
//  - a conductor is a whole number of pixels wide, the same everywhere;
//  - a centre line lies where both edges of a conductor around it fall on
//    pixel edges;
//  - a round shape's diameter is even or odd as the stroke is, so that its
//    centre lands where a conductor's does and a conductor meeting it stays
//    centred on it.
// At 96 DPI each of these is the design itself. Integer arithmetic only, so
// that every machine places the same pixels.
#pragma once

namespace korvan::pictures {

inline constexpr int DesignDpi = 96;
inline constexpr int StrokeWidth = 2;

class DesignGrid {
public:
    // Throws std::invalid_argument below DesignDpi.
    explicit DesignGrid(int dpi);

    int dpi() const { return dpi_; }
    bool isDesign() const { return dpi_ == DesignDpi; }
    double scale() const { return static_cast<double>(dpi_) / DesignDpi; }

    // A design length at this density, rounded to whole pixels (halves up).
    int length(int designPixels) const;
    // A conductor's width in pixels.
    int stroke() const { return stroke_; }
    // The diameter in pixels of a round shape designDiameter across.
    int diameter(int designDiameter) const;

    // The pixel edges of a conductor centred on the design line `centre`:
    // the first pixel it covers and the one after its last.
    int before(int centre) const;
    int after(int centre) const { return before(centre) + stroke_; }
    // Where that conductor's centre line lies, in continuous coordinates
    // (pixel x covers [x, x + 1)).
    double centre(int centre) const { return before(centre) + stroke_ / 2.0; }

private:
    int dpi_;
    int stroke_;
};

} // namespace korvan::pictures
