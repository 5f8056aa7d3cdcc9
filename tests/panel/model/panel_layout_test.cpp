#include "panel/model/panel_layout.h"
#include "panel/model/panel_startup.h"

#include "panel/pictures/line_pictures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvan::panel {
namespace {

TEST(PanelLayout, At96EveryControlIsAtItsDesignPlace)
{
    EXPECT_EQ(buttonRect(1, 96), (Rect { 8, 8, 89, 41 }));
    EXPECT_EQ(buttonRect(6, 96), (Rect { 8, 248, 89, 41 }));
    EXPECT_EQ(buttonRect(7, 96), (Rect { 200, 104, 89, 41 }));
    EXPECT_EQ(buttonRect(12, 96), (Rect { 200, 56, 89, 41 }));
    EXPECT_EQ(imageRect(1, 96), (Rect { 112, 12, 78, 81 }));
    EXPECT_EQ(imageRect(5, 96), (Rect { 112, 204, 78, 81 }));
    EXPECT_EQ(imageRect(12, 96), (Rect { 304, 12, 78, 81 }));
}

// The bottom-right control must stay inside the client area at every density.
TEST(PanelLayout, PlacesScaleWithTheDensityAndStayInsideTheClientArea)
{
    struct Case {
        int dpi;
        Rect button10;
        Rect image9;
    };
    for (const Case& c : {
             Case { 120, { 250, 310, 111, 51 }, { 380, 255, 98, 101 } },
             Case { 144, { 300, 372, 134, 62 }, { 456, 306, 117, 122 } },
             Case { 192, { 400, 496, 178, 82 }, { 608, 408, 156, 162 } },
         }) {
        EXPECT_EQ(buttonRect(10, c.dpi), c.button10) << c.dpi;
        EXPECT_EQ(imageRect(9, c.dpi), c.image9) << c.dpi;
        EXPECT_LE(c.button10.top + c.button10.height, scaled(ClientHeight, c.dpi)) << c.dpi;
        EXPECT_LE(c.image9.left + c.image9.width, scaled(ClientWidth, c.dpi)) << c.dpi;
    }
}

// Each picture is drawn for the density and fills its tile exactly, at 100,
// 125, 150, 175, 200 and 250 % and in between.
TEST(PanelLayout, PicturesFillTheirTilesAtEveryDensity)
{
    for (int dpi : { 96, 108, 120, 144, 168, 192, 216, 240 }) {
        for (int n = 1; n <= 12; ++n) {
            const Rect tile = imageRect(n, dpi);
            const pictures::PixelBuffer picture = pictures::renderLinePicture(n, dpi);
            EXPECT_EQ(picture.width(), tile.width) << dpi << " DPI, Image" << n;
            EXPECT_EQ(picture.height(), tile.height) << dpi << " DPI, Image" << n;
        }
    }
}

// The notice's strip lies under the lowest buttons and inside the grown client area.
TEST(PanelLayout, TheNoticeSitsUnderThePanelInTheStripItAdds)
{
    for (int dpi : { 96, 120, 144, 192 }) {
        const Rect notice = noticeRect(dpi);
        EXPECT_GE(notice.top, buttonRect(6, dpi).top + buttonRect(6, dpi).height) << dpi;
        EXPECT_LE(notice.top + notice.height, scaled(ClientHeight + NoticeHeight, dpi)) << dpi;
        EXPECT_LE(notice.left + notice.width, scaled(ClientWidth, dpi)) << dpi;
    }
}

TEST(PanelStartup, AWindowIsCentredInTheWorkArea)
{
    EXPECT_EQ(centredIn({ 0, 0, 1920, 1040 }, 406, 337), (Rect { 757, 351, 406, 337 }));
    // A work area that does not start at the origin (a task bar on the left).
    EXPECT_EQ(centredIn({ 60, 0, 1860, 1080 }, 400, 300), (Rect { 790, 390, 400, 300 }));
    // A frame larger than the work area keeps its size and reaches out on both sides.
    EXPECT_EQ(centredIn({ 0, 0, 300, 200 }, 400, 300), (Rect { -50, -50, 400, 300 }));
}

TEST(PanelLayout, RefusesControlsThatDoNotExist)
{
    EXPECT_THROW(buttonRect(0, 96), std::out_of_range);
    EXPECT_THROW(imageRect(13, 96), std::out_of_range);
}

} // namespace
} // namespace korvan::panel
