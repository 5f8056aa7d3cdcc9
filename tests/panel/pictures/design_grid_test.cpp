#include "panel/pictures/design_grid.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvan::pictures {
namespace {

TEST(DesignGrid, At96EverythingIsTheDesign)
{
    const DesignGrid grid(96);
    EXPECT_TRUE(grid.isDesign());
    EXPECT_EQ(grid.stroke(), StrokeWidth);
    EXPECT_EQ(grid.length(78), 78);
    EXPECT_EQ(grid.diameter(10), 10);
    EXPECT_EQ(grid.before(17), 16);
    EXPECT_EQ(grid.after(17), 18);
    EXPECT_DOUBLE_EQ(grid.centre(17), 17.0);
}

// Strokes a whole number of pixels that grows with the density; round shapes
// even or odd as the stroke is; a conductor's edges on pixel edges and its
// centre within half a pixel of the scaled design line.
TEST(DesignGrid, SnapsTheDesignAtEachDensity)
{
    struct Case {
        int dpi;
        int stroke;
        int ring; // diameter(10)
        int tileWidth;
    };
    for (const Case& c : {
             Case { 120, 3, 13, 98 },
             Case { 144, 3, 15, 117 },
             Case { 168, 4, 18, 137 },
             Case { 192, 4, 20, 156 },
             Case { 240, 5, 25, 195 },
             Case { 288, 6, 30, 234 },
         }) {
        const DesignGrid grid(c.dpi);
        EXPECT_FALSE(grid.isDesign());
        EXPECT_EQ(grid.stroke(), c.stroke) << c.dpi;
        EXPECT_EQ(grid.diameter(10), c.ring) << c.dpi;
        EXPECT_EQ(grid.length(78), c.tileWidth) << c.dpi;
        for (int line = 3; line <= 80; ++line) {
            EXPECT_EQ(grid.after(line) - grid.before(line), c.stroke);
            EXPECT_LE(std::abs(grid.centre(line) - line * grid.scale()), 0.5) << c.dpi << " line " << line;
            EXPECT_EQ(grid.diameter(10) % 2, c.stroke % 2);
        }
    }
}

TEST(DesignGrid, RefusesDensitiesBelowTheDesign) { EXPECT_THROW(DesignGrid(95), std::invalid_argument); }

} // namespace
} // namespace korvan::pictures
