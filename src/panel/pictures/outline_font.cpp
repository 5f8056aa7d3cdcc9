/*
 * Draws a text with anti-aliased glyphs taken from embedded outline fonts. drawLettering picks one
 * of two fonts that are parsed once and shared by later calls, measures the text in font units,
 * and derives a vertical scale from the height of the letter H and a horizontal one that shrinks
 * only when the text would be too wide. It then moves a fractional pen from glyph to glyph,
 * rasterising each into a temporary coverage bitmap, darkening it and laying it over the image
 * through inkPixel, which drops whatever falls outside.
 */
#include "panel/pictures/outline_font.h"

#include "panel/pictures/embedded_fonts.h"

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <vector>

// The implementation of stb_truetype, private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace korvan::pictures {
namespace {

class Font {
public:
    // stb_truetype keeps a pointer into `file` instead of copying it, so the bytes must outlive
    // this object.
    explicit Font(std::span<const unsigned char> file)
    {
        if (!stbtt_InitFont(&info_, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0)))
            throw std::runtime_error("the embedded font cannot be read");
        int left = 0, bottom = 0, right = 0;
        // The box is measured from the baseline, so its top edge is the capital height. H has a
        // flat top, without the overshoot of round letters.
        if (!stbtt_GetCodepointBox(&info_, 'H', &left, &bottom, &right, &capHeightUnits_))
            throw std::runtime_error("the embedded font has no H");
    }

    const stbtt_fontinfo* info() const { return &info_; }
    // Pixels per font unit for capitals capHeight pixels high.
    float scaleFor(int capHeight) const { return static_cast<float>(capHeight) / static_cast<float>(capHeightUnits_); }

    int glyph(char character) const
    {
        // The cast keeps bytes above 127 from becoming negative code points; each byte is looked
        // up by itself. Index 0 is the font's missing-glyph entry.
        const int index = stbtt_FindGlyphIndex(&info_, static_cast<unsigned char>(character));
        if (index == 0)
            throw std::invalid_argument(std::string("the lettering has no glyph for '") + character + "'");
        return index;
    }

    // Advance of each glyph of `text` in font units, kerning included.
    std::vector<int> advances(std::string_view text) const
    {
        std::vector<int> result;
        for (std::size_t i = 0; i < text.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info_, glyph(text[i]), &advance, &bearing);
            // Kerning goes onto the left glyph of a pair, so the last glyph has none and the sum
            // is the width of the whole text.
            if (i + 1 < text.size())
                advance += stbtt_GetGlyphKernAdvance(&info_, glyph(text[i]), glyph(text[i + 1]));
            result.push_back(advance);
        }
        return result;
    }

private:
    stbtt_fontinfo info_ {};
    int capHeightUnits_ = 0;
};

const Font& fontOf(Typeface typeface)
{
    // Both fonts are parsed on the first call, whichever is asked for. Initialisation is
    // thread-safe, and if it throws, the next call tries again.
    static const Font bold(liberationSerifBold());
    static const Font regular(liberationSerifRegular());
    return typeface == Typeface::SerifBold ? bold : regular;
}

// Coverage raised to the power 1 / LetteringGamma, as text renderers do for dark
// type on a light ground, so that thin stems at small sizes stay dark.
constexpr double LetteringGamma = 1.5;

// 0 and 255 stay as they are and values between rise: 64 becomes 101 and 128 becomes 161.
int darkened(int coverage)
{
    return static_cast<int>(std::lround(255.0 * std::pow(coverage / 255.0, 1.0 / LetteringGamma)));
}

} // namespace

void drawLettering(PixelBuffer& image, std::string_view text, Typeface typeface, int capHeight, double left,
                   int baseline, double maxWidth)
{
    const Font& font = fontOf(typeface);
    const std::vector<int> advances = font.advances(text);
    const float scaleY = font.scaleFor(capHeight);
    const double natural = std::accumulate(advances.begin(), advances.end(), 0) * static_cast<double>(scaleY);
    // Only the width is condensed: 80 pixels into a maxWidth of 60 gives scaleX = 0.75 * scaleY,
    // with the capitals as high as before.
    const float scaleX = natural > maxWidth ? static_cast<float>(scaleY * maxWidth / natural) : scaleY;

    double penX = left;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int glyph = font.glyph(text[i]);
        // Whole pixels for where the glyph's bitmap goes, the rest as a shift
        // of the outline inside it.
        const int originX = static_cast<int>(std::floor(penX));
        // A pen at 12.75 gives origin 12 and shift 0.75. With floor the shift stays from 0 up to 1
        // even left of the image.
        const float shiftX = static_cast<float>(penX - originX);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The box depends on scale and shift, so the rasterising call below must get the same
        // values to fit its bitmap. y0 counts downwards from the baseline and is negative for what
        // stands above it.
        stbtt_GetGlyphBitmapBoxSubpixel(font.info(), glyph, scaleX, scaleY, shiftX, 0, &x0, &y0, &x1, &y1);
        const int width = x1 - x0;
        const int height = y1 - y0;
        // A space has an empty box: nothing is drawn, but the pen still moves on.
        if (width > 0 && height > 0) {
            std::vector<unsigned char> coverage(static_cast<std::size_t>(width * height));
            stbtt_MakeGlyphBitmapSubpixel(font.info(), coverage.data(), width, height, width, scaleX, scaleY, shiftX, 0,
                                          glyph);
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    inkPixel(image, originX + x0 + column, baseline + y0 + row,
                             darkened(coverage[static_cast<std::size_t>(row * width + column)]), 255);
        }
        // The pen is never rounded, so errors do not add up along the text.
        penX += advances[i] * static_cast<double>(scaleX);
    }
}

} // namespace korvan::pictures
