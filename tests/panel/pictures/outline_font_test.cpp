/*
 * Checks drawLettering by the ink it leaves on a white image, not by any metrics of the font.
 * rowsInked finds the height of the ink and inkWidth its width, and the tests compare these with
 * the capital height and the width limit that were passed in.
 */
#include "panel/pictures/outline_font.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvan::pictures {
namespace {

// Starts inside out, so the first inked pixel sets both ends; on a blank image bottom stays -1.
struct Ink {
    int top = 1 << 20, bottom = -1;
};

Ink rowsInked(const PixelBuffer& image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != White) {
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// Capitals exactly capHeight pixels high on the baseline, their flat tops and
// feet dark across whole rows: crisp without hinting.
TEST(OutlineFont, CapitalsStandOnTheBaselineAsHighAsAsked)
{
    for (int capHeight : { 10, 13, 15, 18, 20, 25 }) {
        PixelBuffer image(100, 40, White);
        // The baseline 30 is the edge below the letters, so their last row is 29. With a height of
        // 25 the first row is 5.
        drawLettering(image, "LIT", Typeface::SerifBold, capHeight, 2.0, 30, 100);
        const Ink ink = rowsInked(image);
        EXPECT_EQ(ink.bottom, 29) << capHeight;
        EXPECT_EQ(ink.top, 30 - capHeight) << capHeight;
        int solidTop = 0;
        int solidFoot = 0;
        for (int x = 0; x < image.width(); ++x) {
            solidTop += image.pixel(x, ink.top).r < 64 ? 1 : 0;
            solidFoot += image.pixel(x, ink.bottom).r < 64 ? 1 : 0;
        }
        EXPECT_GT(solidTop, capHeight) << capHeight;
        EXPECT_GT(solidFoot, capHeight) << capHeight;
    }
}

// Counts every pixel that is not pure white, so faint edge pixels widen the result.
int inkWidth(Typeface typeface, int capHeight, double maxWidth)
{
    PixelBuffer image(300, 60, White);
    drawLettering(image, "K-LINE TX", typeface, capHeight, 10.0, 50, maxWidth);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != White) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right - left + 1;
}

TEST(OutlineFont, WidthGrowsWithTheSizeAndIsCondensedToFit)
{
    // A limit of 1000 is far wider than the text, so nothing is condensed and this is the natural
    // width.
    const int natural = inkWidth(Typeface::SerifRegular, 10, 1000);
    EXPECT_NEAR(inkWidth(Typeface::SerifRegular, 20, 1000), 2 * natural, 2);
    EXPECT_GT(inkWidth(Typeface::SerifBold, 10, 1000), natural);
    EXPECT_NEAR(inkWidth(Typeface::SerifRegular, 10, natural * 0.8), natural * 0.8, 2);
}

TEST(OutlineFont, RefusesCharactersTheFontLacks)
{
    PixelBuffer image(10, 10, White);
    EXPECT_THROW(drawLettering(image, "\x01", Typeface::SerifBold, 8, 0, 9, 10), std::invalid_argument);
}

} // namespace
} // namespace korvan::pictures
