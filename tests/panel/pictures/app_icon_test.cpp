/*
 * Checks the application icon by reading back pixels of rendered images. The parameterised tests
 * sample a few points at eight sizes, placed by angle and fraction of the radius so that one set
 * of points suits them all. The style tests scan whole images instead: the classic size may hold
 * four exact pixel values only, while other sizes must show smoothed edges.
 */
#include "panel/pictures/app_icon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace korvan::pictures {
namespace {

// The pixel at `fraction` of the disc's radius from the centre, in a direction
// given in degrees counter-clockwise from the right.
Rgba pixelAt(const PixelBuffer& icon, double degrees, double fraction)
{
    const double radius = icon.width() / 2.0;
    const double angle = degrees * std::numbers::pi / 180.0;
    // Floor picks the pixel that contains the point. At size 16, 90 degrees and 0.6 give x =
    // floor(8 + 0) = 8 and y = floor(8 - 4.8) = 3; the sine is subtracted because rows count
    // downwards. Keep the fraction below 1: at 0 degrees, 1 would give x = 16, one past the last
    // column.
    const auto x = static_cast<int>(std::floor(radius + fraction * radius * std::cos(angle)));
    const auto y = static_cast<int>(std::floor(radius - fraction * radius * std::sin(angle)));
    return icon.pixel(x, y);
}

class AppIcon : public testing::TestWithParam<int> {
protected:
    // GoogleTest sets the parameter before it builds the fixture, so GetParam() already works in
    // this initialiser.
    const PixelBuffer icon = renderAppIcon(GetParam());
};

TEST_P(AppIcon, IsASquareOfTheAskedSize)
{
    EXPECT_EQ(icon.width(), GetParam());
    EXPECT_EQ(icon.height(), GetParam());
}

TEST_P(AppIcon, CornersAreTransparent)
{
    const int last = GetParam() - 1;
    for (auto [x, y] : { std::pair { 0, 0 }, { last, 0 }, { 0, last }, { last, last } })
        EXPECT_EQ(icon.pixel(x, y).a, 0) << "at " << x << "," << y;
}

TEST_P(AppIcon, TrefoilIsBlackOnAYellowDisc)
{
    EXPECT_EQ(pixelAt(icon, 0, 0), Black) << "centre";
    for (double sector : { 90.0, 210.0, 330.0 })
        EXPECT_EQ(pixelAt(icon, sector, 0.6), Black) << "sector at " << sector;
    for (double between : { 30.0, 150.0, 270.0 })
        EXPECT_EQ(pixelAt(icon, between, 0.6), IconYellow) << "between sectors at " << between;
    // At the smallest sizes the rim is barely a pixel wide and partly smoothed away.
    for (double direction : { 0.0, 150.0, 270.0 }) {
        // At size 16 and 0 degrees this is x = floor(8 + 7.44) = 15, the outermost column, so a
        // dark, partly covered pixel is accepted instead of exact black. The alpha test rejects a
        // fully transparent one.
        const Rgba rim = pixelAt(icon, direction, 0.93);
        EXPECT_TRUE(rim.r < 128 && rim.g < 128 && rim.a > 0) << "rim at " << direction;
    }
}

INSTANTIATE_TEST_SUITE_P(DesktopSizes, AppIcon, testing::Values(16, 22, 24, 32, 48, 64, 128, 256));

TEST(AppIconStyle, ClassicSizeUsesOnlyItsFewColoursAndHardEdges)
{
    const PixelBuffer icon = renderAppIcon(ClassicIconSize);
    int darkYellow = 0;
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const Rgba pixel = icon.pixel(x, y);
            ASSERT_TRUE(pixel == Transparent || pixel == Black || pixel == IconYellow || pixel == IconDarkYellow)
                << "at " << x << "," << y;
            darkYellow += pixel == IconDarkYellow;
            opaque += pixel.a == 255;
        }
    }
    EXPECT_GT(darkYellow, 0);
    // Fewer than a tenth of the opaque pixels may be dark yellow: 50 of them need more than 500
    // opaque ones.
    EXPECT_LT(darkYellow * 10, opaque) << "dark yellow only smooths edges";
}

TEST(AppIconStyle, OtherSizesHaveSmoothedEdges)
{
    for (int size : { 16, 48, 256 }) {
        const PixelBuffer icon = renderAppIcon(size);
        bool partlyTransparent = false;
        bool blended = false;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const Rgba pixel = icon.pixel(x, y);
                partlyTransparent |= pixel.a > 0 && pixel.a < 255;
                // Full opacity is required here so that the disc's outer edge, counted above,
                // cannot pass for a blend between the two colours.
                blended |= pixel.a == 255 && pixel.r > 0 && pixel.r < 255;
            }
        }
        EXPECT_TRUE(partlyTransparent) << "disc edge at " << size;
        EXPECT_TRUE(blended) << "yellow to black at " << size;
    }
}

TEST(AppIconStyle, RejectsSizesOutsideTheDesktopRange)
{
    EXPECT_THROW(renderAppIcon(MinIconSize - 1), std::invalid_argument);
    EXPECT_THROW(renderAppIcon(MaxIconSize + 1), std::invalid_argument);
}

} // namespace
} // namespace korvan::pictures
