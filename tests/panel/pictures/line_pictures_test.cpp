/*
 * Checks the 96-DPI line pictures pixel by pixel and by hash. Each LineCase describes a closed
 * picture and the open one numbered just after it: where the rings, the switch, the gap, the blade
 * and the labels must be. The LinePicture fixture renders both, and the parameterised tests
 * compare them with the case and with each other. The LinePictureTile tests do not use the cases:
 * one holds a hash for each picture, the other covers rejected arguments.
 */
#include "panel/pictures/line_pictures.h"
#include "panel/pictures/raster.h"
#include "panel/pictures/sketch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvan::pictures {
namespace {

// Right and bottom belong to the box, so { 14, 31, 15, 44 } is 2 pixels wide and 14 high. The
// loops over boxes below use <= for the same reason.
bool inside(Box box, int x, int y) { return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom; }

bool insideAny(const std::vector<Box>& boxes, int x, int y)
{
    for (const Box& box : boxes)
        if (inside(box, x, y))
            return true;
    return false;
}

bool allOf(const PixelBuffer& tile, Box box, Rgba colour)
{
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            if (tile.pixel(x, y) != colour)
                return false;
    return true;
}

// A label's box, and an area around it that holds no other ink.
struct Lettering {
    Box label;
    Box clear;
};

// Pin numbers: their rows right of the rings.
Lettering pinNumber(Box label) { return { label, { 58, label.top, TileWidth - 1, label.bottom } }; }

// Signal names: their whole rows.
Lettering signalName(Box label) { return { label, { 0, label.top, TileWidth - 1, label.bottom } }; }

bool inAnyLabel(const std::vector<Lettering>& lettering, int x, int y)
{
    for (const Lettering& text : lettering)
        if (inside(text.label, x, y))
            return true;
    return false;
}

// What one pair of pictures must look like, in 96-DPI tile pixels. A ring is given by the top left
// corner of its square.
struct LineCase {
    std::string name;
    int closedImage; // the open picture is the next one
    std::vector<Point> closedRings;
    std::vector<Point> openRings;
    Box closedAcrossSwitch;       // all black when closed
    Box openGap;                  // all white when open
    Point bladeFreeEnd;           // left pixel of the blade's topmost row
    std::vector<Box> switchZones; // the only places where closed and open differ
    std::vector<Lettering> lettering;
    bool smoothedDigits;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The three pictures with this layout share their geometry and differ here in name and number. The
// gap ends at row 41 although the closed conductor is checked down to row 44, so rows 42 to 44 of
// the open picture are not required to be white.
LineCase pinToPins4And5(std::string name, int closedImage)
{
    return {
        std::move(name),
        closedImage,
        { { 48, 12 }, { 48, 47 }, { 48, 61 } },
        { { 48, 12 }, { 48, 47 }, { 48, 61 } },
        { 14, 31, 15, 44 },
        { 14, 31, 15, 41 },
        { 6, 31 },
        { { 6, 31, 15, 44 } },
        { pinNumber({ 60, 12, 71, 21 }), pinNumber({ 63, 47, 68, 56 }), pinNumber({ 63, 61, 68, 70 }) },
        true,
    };
}

// The ring starts at column 47 when closed and 48 when open. The second switch zone therefore
// spans columns 47 to 57, which holds both ten-pixel rings: 47 to 56 and 48 to 57.
LineCase signalOnPin(std::string name, int closedImage, Box nameBox)
{
    return {
        std::move(name),
        closedImage,
        { { 47, 33 } },
        { { 48, 33 } },
        { 21, 37, 31, 38 },
        { 21, 37, 31, 38 },
        { 30, 29 },
        { { 19, 29, 31, 38 }, { 47, 33, 57, 42 } },
        { pinNumber({ 60, 33, 71, 42 }), signalName(nameBox) },
        false,
    };
}

// The closed pictures have the odd numbers 1 to 11, so with their open partners the cases cover
// pictures 1 to 12.
const std::vector<LineCase> Lines = {
    pinToPins4And5("Pin1", 1),
    pinToPins4And5("Pin9", 3),
    pinToPins4And5("Pin15", 5),
    signalOnPin("DdlTx", 7, { 10, 48, 66, 57 }),
    signalOnPin("DdlClk", 9, { 3, 48, 72, 57 }),
    {
        "KLine",
        11,
        { { 48, 35 }, { 48, 61 } },
        { { 48, 35 }, { 48, 61 } },
        { 32, 47, 33, 60 },
        { 32, 47, 33, 56 },
        { 24, 47 },
        { { 24, 47, 33, 60 } },
        { { { 10, 8, 62, 15 }, { 8, 6, 64, 17 } }, pinNumber({ 63, 35, 69, 44 }), pinNumber({ 60, 61, 71, 70 }) },
        true,
    },
};

// Members are initialised in the order of their declaration, so line must stay ahead of the two
// pictures that are rendered from it.
class LinePicture : public testing::TestWithParam<LineCase> {
protected:
    const LineCase& line = GetParam();
    const PixelBuffer closed = renderLinePicture(line.closedImage);
    const PixelBuffer open = renderLinePicture(line.closedImage + 1);
};

// Probes the ring where its shape is certain: the middle two of its ten pixels along each side,
// two pixels deep. For a ring at 48,12 the left side is columns 48 and 49 and the right side 57
// and 56. The pixels between the stroke and the 4 by 4 hollow are left unchecked, as the curve may
// pass there.
void expectTerminalRing(const PixelBuffer& tile, Point ring)
{
    SCOPED_TRACE("ring at " + std::to_string(ring.x) + "," + std::to_string(ring.y));
    const int last = RingDiameter - 1;
    for (int along : { 4, 5 }) {
        for (int depth : { 0, 1 }) {
            EXPECT_EQ(tile.pixel(ring.x + depth, ring.y + along), Black) << "left side";
            EXPECT_EQ(tile.pixel(ring.x + last - depth, ring.y + along), Black) << "right side";
            EXPECT_EQ(tile.pixel(ring.x + along, ring.y + depth), Black) << "top";
            EXPECT_EQ(tile.pixel(ring.x + along, ring.y + last - depth), Black) << "bottom";
        }
    }
    EXPECT_TRUE(allOf(tile, { ring.x + 3, ring.y + 3, ring.x + 6, ring.y + 6 }, White)) << "hollow";
    EXPECT_EQ(tile.pixel(ring.x, ring.y), White) << "round, not square";
    EXPECT_EQ(tile.pixel(ring.x + last, ring.y + last), White) << "round, not square";
}

TEST_P(LinePicture, TerminalsAreHollowRings)
{
    for (Point ring : line.closedRings)
        expectTerminalRing(closed, ring);
    for (Point ring : line.openRings)
        expectTerminalRing(open, ring);
}

TEST_P(LinePicture, ClosedConductorRunsThroughTheSwitch) { EXPECT_TRUE(allOf(closed, line.closedAcrossSwitch, Black)); }

// The blade's topmost row is two black pixels with white directly above them, which shows that it
// ends there. The same two pixels must be white in the closed picture, so the blade really moves.
TEST_P(LinePicture, OpenSwitchHasAGapAndABladeWithAFreeEnd)
{
    EXPECT_TRUE(allOf(open, line.openGap, White));
    const Point end = line.bladeFreeEnd;
    EXPECT_TRUE(allOf(open, { end.x, end.y, end.x + 1, end.y }, Black));
    EXPECT_TRUE(allOf(open, { end.x, end.y - 1, end.x + 1, end.y - 1 }, White));
    EXPECT_TRUE(allOf(closed, { end.x, end.y, end.x + 1, end.y }, White)) << "no blade when closed";
}

TEST_P(LinePicture, ClosedAndOpenDifferOnlyAtTheSwitch)
{
    for (int y = 0; y < TileHeight; ++y) {
        for (int x = 0; x < TileWidth; ++x) {
            if (!insideAny(line.switchZones, x, y)) {
                // ASSERT ends the test at the first difference, so a shifted picture does not
                // report thousands of pixels.
                ASSERT_EQ(closed.pixel(x, y), open.pixel(x, y)) << "at " << x << "," << y;
            }
        }
    }
}

// Ink in the clear area must lie inside the label's box, and there must be some, since a missing
// label would otherwise pass. For a pin number the clear area starts at column 58, just right of a
// ring that ends at 57.
TEST_P(LinePicture, LabelsStayInTheirPlaces)
{
    for (const PixelBuffer* tile : { &closed, &open }) {
        for (const auto& [label, clear] : line.lettering) {
            bool inked = false;
            for (int y = clear.top; y <= clear.bottom; ++y) {
                for (int x = clear.left; x <= clear.right; ++x) {
                    if (tile->pixel(x, y) == White)
                        continue;
                    EXPECT_TRUE(inside(label, x, y)) << "ink at " << x << "," << y;
                    inked = true;
                }
            }
            EXPECT_TRUE(inked) << "no label at " << label.left << "," << label.top;
        }
    }
}

// Grey may appear only inside a label's box and must be neutral and opaque. The flag is checked
// both ways: smoothed lettering must contain some grey, the other lettering none.
TEST_P(LinePicture, BlackOnWhiteWithGreyOnlyInSmoothedDigits)
{
    for (const PixelBuffer* tile : { &closed, &open }) {
        int greys = 0;
        for (int y = 0; y < TileHeight; ++y) {
            for (int x = 0; x < TileWidth; ++x) {
                const Rgba pixel = tile->pixel(x, y);
                if (pixel == Black || pixel == White)
                    continue;
                ++greys;
                EXPECT_TRUE(inAnyLabel(line.lettering, x, y)) << "grey at " << x << "," << y;
                EXPECT_TRUE(pixel.r == pixel.g && pixel.g == pixel.b && pixel.a == 255);
            }
        }
        if (line.smoothedDigits)
            EXPECT_GT(greys, 0);
        else
            EXPECT_EQ(greys, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllLines, LinePicture, testing::ValuesIn(Lines),
                         [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// FNV-1a with 64 bits: each byte is mixed in before the multiplication, which wraps modulo 2 to
// the 64th. The order of the bytes matters, so moved pixels change the result too.
std::uint64_t fnv1a(const PixelBuffer& image)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < image.sizeInBytes(); ++i) {
        hash ^= image.data()[i];
        hash *= 0x100000001b3u;
    }
    return hash;
}

// The 96-DPI pictures as they have always been, pixel for pixel: a hash of each
// tile's bytes, taken before the pictures could be drawn at other densities.
TEST(LinePictureTile, At96DpiEveryPixelIsAsItHasAlwaysBeen)
{
    // Pictures count from 1 and the array from 0, hence image - 1 below. A deliberate change to a
    // drawing needs its new hash here.
    constexpr std::uint64_t Always[LinePictureCount] = {
        0xd9e972cf6621e414u, 0x80128d79d0759e14u, 0xf30367d3ae0a3394u, 0x5473486273e94594u,
        0x7a40e60b7b496f15u, 0xf561b4897ea25915u, 0x5f633142298f0cacu, 0x579aff8c98f232e4u,
        0x89ceeed9d3f3480du, 0x014758941e922685u, 0xf87b3b0738aa0685u, 0x44c4693b57336a85u,
    };
    for (int image = 1; image <= LinePictureCount; ++image) {
        const PixelBuffer tile = renderLinePicture(image, 96);
        // Leaving out the density must mean 96 DPI.
        EXPECT_EQ(tile, renderLinePicture(image)) << "picture " << image;
        EXPECT_EQ(tile.width(), TileWidth);
        EXPECT_EQ(tile.height(), TileHeight);
        EXPECT_EQ(fnv1a(tile), Always[image - 1]) << "picture " << image;
    }
}

// 0 and 13 lie just outside the valid picture numbers, and 95 just below the lowest density. The
// density checks use the valid picture 1, so only the density can cause the exception.
TEST(LinePictureTile, RejectsUnknownPicturesAndDensities)
{
    EXPECT_THROW(renderLinePicture(0), std::out_of_range);
    EXPECT_THROW(renderLinePicture(13), std::out_of_range);
    EXPECT_THROW(renderLinePicture(1, 0), std::invalid_argument);
    EXPECT_THROW(renderLinePicture(1, 95), std::invalid_argument);
}

} // namespace
} // namespace korvan::pictures
