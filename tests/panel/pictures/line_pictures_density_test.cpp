// The line pictures at the densities Windows offers and Qt's device pixel
// ratios give, measured as a person would look at them: each tile as large as
// the window's tile at that density, conductors of one whole-pixel width that
// grows with the density, rings round and hollow at the scaled size, labels
// whose letters are as high as the density makes them and drawn with
// anti-aliased edges, and nothing that is merely the 96-DPI tile enlarged.
#include "panel/pictures/line_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <string>

namespace korvan::pictures {
namespace {

struct Density {
    int dpi;
    int width; // of the tile
    int height;
    int stroke;       // conductors, in pixels
    int ringDiameter; // terminal rings, outside
};

void PrintTo(const Density& d, std::ostream* os) { *os << d.dpi << " DPI"; }

// 100, 125, 150, 175, 200 and 250 %.
const Density Densities[] = {
    { 96, 78, 81, 2, 10 },    { 120, 98, 101, 3, 13 },  { 144, 117, 122, 3, 15 },
    { 168, 137, 142, 4, 18 }, { 192, 156, 162, 4, 20 }, { 240, 195, 203, 5, 25 },
};

bool inked(Rgba pixel) { return pixel.r < 128; }

struct Extent {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Where the ink is inside [left, right) x [top, bottom) of the tile.
Extent inkIn(const PixelBuffer& tile, int left, int top, int right, int bottom)
{
    Extent extent;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!inked(tile.pixel(x, y)))
                continue;
            extent.left = std::min(extent.left, x);
            extent.right = std::max(extent.right, x);
            extent.top = std::min(extent.top, y);
            extent.bottom = std::max(extent.bottom, y);
        }
    }
    return extent;
}

class LinePictureAtDensity : public testing::TestWithParam<Density> {
protected:
    const Density& density = GetParam();
    const double scale = density.dpi / 96.0;
    // A design coordinate at this density, to the nearest pixel.
    int at(double design) const { return static_cast<int>(std::lround(design * scale)); }
};

TEST_P(LinePictureAtDensity, EveryTileIsAsLargeAsTheWindowsTile)
{
    for (int image = 1; image <= LinePictureCount; ++image) {
        const PixelBuffer tile = renderLinePicture(image, density.dpi);
        EXPECT_EQ(tile.width(), density.width) << "picture " << image;
        EXPECT_EQ(tile.height(), density.height) << "picture " << image;
        for (int y = 0; y < tile.height(); ++y) {
            for (int x = 0; x < tile.width(); ++x) {
                const Rgba pixel = tile.pixel(x, y);
                ASSERT_TRUE(pixel.r == pixel.g && pixel.g == pixel.b && pixel.a == 255)
                    << "black, white or grey only, at " << x << "," << y;
            }
        }
    }
}

// Across the left feed of pin 1 (a row) and its top run (a column): one run
// of pure black, density.stroke wide, with white on both sides.
TEST_P(LinePictureAtDensity, ConductorsAreCrispAndAsWideAsTheDensityMakesThem)
{
    const PixelBuffer tile = renderLinePicture(1, density.dpi);
    const auto expectCrispRun = [&](int x, int y, int dx, int dy, const char* what) {
        while (!inked(tile.pixel(x, y))) {
            x += dx;
            y += dy;
        }
        EXPECT_EQ(tile.pixel(x - dx, y - dy), White) << what << ": no grey before it";
        int width = 0;
        while (tile.pixel(x, y) == Black) {
            ++width;
            x += dx;
            y += dy;
        }
        EXPECT_EQ(tile.pixel(x, y), White) << what << ": no grey after it";
        EXPECT_EQ(width, density.stroke) << what;
    };
    expectCrispRun(0, at(38), 1, 0, "the left feed");
    expectCrispRun(at(30), 0, 0, 1, "the top run");
}

// The ring of pin 4, along the column through its centre: hollow in the
// middle, the scaled diameter outside.
TEST_P(LinePictureAtDensity, RingsAreHollowAndOfTheScaledSize)
{
    const PixelBuffer tile = renderLinePicture(1, density.dpi);
    const int column = at(53);
    int y = at(52);
    EXPECT_EQ(tile.pixel(column, y), White) << "hollow";
    while (!inked(tile.pixel(column, y)))
        --y;
    while (inked(tile.pixel(column, y)))
        --y;
    const int top = y + 1;
    y = at(52);
    while (!inked(tile.pixel(column, y)))
        ++y;
    while (inked(tile.pixel(column, y)))
        ++y;
    EXPECT_EQ(y - top, density.ringDiameter);
}

// The labels' letters as high as the design's (digits and capitals 10 px, the
// name plate's small capitals 8 px) times the density, within a pixel.
TEST_P(LinePictureAtDensity, LettersAreAsHighAsTheDensityMakesThem)
{
    const PixelBuffer pin1 = renderLinePicture(1, density.dpi);
    const Extent four = inkIn(pin1, at(59), at(45), density.width, at(59));
    EXPECT_NEAR(four.height(), 10 * scale, 1.0) << "the pin number 4";
    EXPECT_GE(four.width(), at(5)) << "the pin number 4";

    const PixelBuffer ddlClk = renderLinePicture(9, density.dpi);
    const Extent name = inkIn(ddlClk, 0, at(45), density.width, density.height);
    EXPECT_NEAR(name.height(), 10 * scale, 1.0) << "DDL-CLK";
    EXPECT_NEAR(name.width(), 70 * scale, 3 * scale) << "DDL-CLK";

    const PixelBuffer kLine = renderLinePicture(11, density.dpi);
    const Extent plate = inkIn(kLine, at(9), at(6), at(65), at(18));
    EXPECT_NEAR(plate.height(), 8 * scale, 1.0) << "K-LINE TX";
    EXPECT_NEAR(plate.width(), 53 * scale, 2 * scale) << "K-LINE TX";
}

// The 96-DPI tile enlarged to this size by repeating pixels, as a toolkit
// scales a bitmap by nearest neighbour.
PixelBuffer enlarged(const PixelBuffer& tile, int width, int height)
{
    PixelBuffer result(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.setPixel(x, y, tile.pixel(x * tile.width() / width, y * tile.height() / height));
    return result;
}

// Above 96 DPI the edges of rings and letters are shaded (many more greys
// than the four of the 96-DPI lettering) and much of the ink is not where
// the enlarged 96-DPI tile has it; at 96 DPI the tile is the design itself.
TEST_P(LinePictureAtDensity, NothingIsTheDesignEnlarged)
{
    for (int image = 1; image <= LinePictureCount; ++image) {
        SCOPED_TRACE("picture " + std::to_string(image));
        const PixelBuffer tile = renderLinePicture(image, density.dpi);
        const PixelBuffer copy = enlarged(renderLinePicture(image), density.width, density.height);
        std::set<int> greys;
        int ink = 0;
        int differing = 0;
        for (int y = 0; y < density.height; ++y) {
            for (int x = 0; x < density.width; ++x) {
                const Rgba pixel = tile.pixel(x, y);
                greys.insert(pixel.r);
                ink += pixel == White ? 0 : 1;
                differing += pixel == copy.pixel(x, y) ? 0 : 1;
            }
        }
        if (density.dpi == 96) {
            EXPECT_EQ(differing, 0);
            EXPECT_LE(greys.size(), 4u);
        } else {
            EXPECT_GT(greys.size(), 16u);
            EXPECT_GT(differing * 4, ink) << "fewer than a quarter as many pixels differ as are inked";
        }
    }
}

// The closed and open pictures of a line differ only around the switch (and
// the signal lines' terminal, which has always moved with it).
TEST_P(LinePictureAtDensity, ClosedAndOpenDifferOnlyAtTheSwitch)
{
    struct Zone {
        int closedImage;
        int left, top, right, bottom; // design pixels, inclusive
    };
    const Zone zones[] = {
        { 1, 6, 31, 15, 44 },  { 3, 6, 31, 15, 44 },  { 5, 6, 31, 15, 44 },
        { 7, 19, 29, 57, 42 }, { 9, 19, 29, 57, 42 }, { 11, 24, 47, 33, 60 },
    };
    for (const Zone& zone : zones) {
        SCOPED_TRACE("picture " + std::to_string(zone.closedImage));
        const PixelBuffer closed = renderLinePicture(zone.closedImage, density.dpi);
        const PixelBuffer open = renderLinePicture(zone.closedImage + 1, density.dpi);
        int differing = 0;
        for (int y = 0; y < density.height; ++y) {
            for (int x = 0; x < density.width; ++x) {
                const bool inZone = x >= at(zone.left - 1) && x < at(zone.right + 2) && y >= at(zone.top - 1)
                    && y < at(zone.bottom + 2);
                if (closed.pixel(x, y) == open.pixel(x, y))
                    continue;
                ++differing;
                EXPECT_TRUE(inZone) << "differ at " << x << "," << y;
            }
        }
        EXPECT_GT(differing, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowsScalings, LinePictureAtDensity, testing::ValuesIn(Densities),
                         [](const testing::TestParamInfo<Density>& info) {
                             return "Dpi" + std::to_string(info.param.dpi);
                         });

} // namespace
} // namespace korvan::pictures
