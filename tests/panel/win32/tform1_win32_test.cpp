// The Win32 window after a successful start-up, read back through the
// window system as a screen reader or a test robot would see it.
#include "panel/win32/tform1.h"

#include "panel/pictures/line_pictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace korvan::panel::win32 {
namespace {

std::string classOf(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

std::string textOf(HWND hwnd)
{
    char text[128] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

std::vector<HWND> childrenInOrder(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// Started as if discovery had found an adapter with firmware 0x2000 whose
// lines 0x15 (pin 15, pin 9, DDL-TX) are connected, on a port that is not
// there when a click opens it.
class StartedWindow : public testing::Test {
protected:
    void SetUp() override
    {
        form_ = std::make_unique<TForm1>(GetModuleHandleA(nullptr), [](link::AdapterLink&) {
            return core::Identification { link::ResultCode::LinkOk, "COM250", 0x2000, 0x15, {} };
        });
        if (!form_->handle())
            GTEST_SKIP() << "no window system to make windows in";
        ASSERT_TRUE(form_->FormCreate());
    }

    HWND window() const { return form_->handle(); }

    // Runs the window's messages, as its message loop would, until the
    // cycle's outcome has been handed back; false after 10 s.
    bool runUntilCycleEnds()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (form_->busy()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
        }
        return true;
    }

    std::unique_ptr<TForm1> form_;
};

TEST_F(StartedWindow, FrameHasTheClassCaptionStyleAndClientSize)
{
    EXPECT_EQ(classOf(window()), "TForm1");
    EXPECT_EQ(textOf(window()), "KORVAN v2.0 SWITCHDESK");
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(window(), GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), DWORD(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
    EXPECT_FALSE(IsWindowVisible(window())) << "shown before show()";

    const int dpi = static_cast<int>(GetDpiForWindow(window()));
    RECT client;
    GetClientRect(window(), &client);
    EXPECT_EQ(client.right, scaled(ClientWidth, dpi));
    EXPECT_EQ(client.bottom, scaled(ClientHeight, dpi));
}

TEST_F(StartedWindow, ControlsComeInCreationOrderAtTheirPlacesShowingTheMask)
{
    const std::vector<HWND> children = childrenInOrder(window());
    ASSERT_EQ(children.size(), 25u);
    const int dpi = static_cast<int>(GetDpiForWindow(window()));
    const auto placeOf = [&](HWND child) {
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&rect), 2);
        return Rect { rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top };
    };

    struct Picture {
        const char* text;
        bool visible;
    };
    const Picture pictures[12] = {
        { "pin 1 to pins 4 and 5: connected", false }, { "pin 1 to pins 4 and 5: open", true },
        { "pin 9 to pins 4 and 5: connected", true },  { "pin 9 to pins 4 and 5: open", false },
        { "pin 15 to pins 4 and 5: connected", true }, { "pin 15 to pins 4 and 5: open", false },
        { "DDL-TX on pin 13: connected", true },       { "DDL-TX on pin 13: open", false },
        { "DDL-CLK on pin 10: connected", false },     { "DDL-CLK on pin 10: open", true },
        { "K-LINE TX to pin 15: connected", false },   { "K-LINE TX to pin 15: open", true },
    };
    for (int n = 1; n <= 12; ++n) {
        const HWND image = children[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(classOf(image), "Static") << "Image" << n;
        EXPECT_EQ(textOf(image), pictures[n - 1].text) << "Image" << n;
        // The window itself is not shown yet, so the picture's own flag tells.
        EXPECT_EQ((GetWindowLongPtrA(image, GWL_STYLE) & WS_VISIBLE) != 0, pictures[n - 1].visible) << "Image" << n;
        EXPECT_EQ(placeOf(image), imageRect(n, dpi)) << "Image" << n;
        EXPECT_EQ(GetWindowLongPtrA(image, GWL_STYLE) & WS_TABSTOP, 0) << "Image" << n;
    }
    for (int n = 1; n <= 12; ++n) {
        const HWND button = children[static_cast<std::size_t>(11 + n)];
        EXPECT_EQ(classOf(button), "Button") << "Button" << n;
        EXPECT_EQ(textOf(button), n % 2 ? "ON" : "OFF") << "Button" << n;
        EXPECT_TRUE(IsWindowEnabled(button)) << "Button" << n;
        EXPECT_NE(GetWindowLongPtrA(button, GWL_STYLE) & WS_TABSTOP, 0) << "Button" << n;
        EXPECT_EQ(placeOf(button), buttonRect(n, dpi)) << "Button" << n;
    }
}

TEST_F(StartedWindow, ButtonsUseArialBoldAtTwentySevenPixelsScaled)
{
    const HWND button = childrenInOrder(window()).at(23);
    const auto font = reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTA described {};
    GetObjectA(font, sizeof(described), &described);
    EXPECT_STREQ(described.lfFaceName, "Arial");
    EXPECT_EQ(described.lfWeight, FW_BOLD);
    EXPECT_EQ(described.lfHeight, -scaled(ButtonFontPixels, static_cast<int>(GetDpiForWindow(window()))));
}

// A click whose port will not open: the buttons come back, and the line
// under the panel, in a strip the client area grows by, names the port and
// the system's reason. The cycle runs off the window's thread and hands its
// outcome back through the window's messages.
TEST_F(StartedWindow, APortThatWillNotOpenIsNamedInALineUnderThePanel)
{
    const std::vector<HWND> children = childrenInOrder(window());
    const HWND notice = children.at(24);
    const int dpi = static_cast<int>(GetDpiForWindow(window()));
    EXPECT_EQ(classOf(notice), "Static");
    EXPECT_EQ(GetWindowLongPtrA(notice, GWL_STYLE) & WS_VISIBLE, 0);

    form_->ButtonClick(1);
    EXPECT_TRUE(form_->busy());
    EXPECT_FALSE(IsWindowEnabled(children.at(12))) << "Button1 during the cycle";
    ASSERT_TRUE(runUntilCycleEnds());

    for (int n = 1; n <= 12; ++n)
        EXPECT_TRUE(IsWindowEnabled(children.at(static_cast<std::size_t>(11 + n)))) << "Button" << n;
    EXPECT_NE(GetWindowLongPtrA(notice, GWL_STYLE) & WS_VISIBLE, 0);
    const std::string text = textOf(notice);
    EXPECT_EQ(text.rfind("Nothing was switched: the port could not be opened.\r\nCOM250", 0), 0u) << text;
    RECT client;
    GetClientRect(window(), &client);
    EXPECT_EQ(client.bottom, scaled(ClientHeight + NoticeHeight, dpi));
    RECT place;
    GetWindowRect(notice, &place);
    MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&place), 2);
    const Rect expected = noticeRect(dpi);
    EXPECT_EQ((Rect { place.left, place.top, place.right - place.left, place.bottom - place.top }), expected);
}

// The port in use is in the system menu, where a technician looks without
// the panel's layout changing; so is the read, which F5 also starts.
TEST_F(StartedWindow, TheSystemMenuNamesThePortAndF5ReadsAgain)
{
    const HMENU menu = GetSystemMenu(window(), FALSE);
    ASSERT_NE(menu, nullptr);
    std::vector<std::pair<std::string, UINT>> entries;
    for (int at = 0; at < GetMenuItemCount(menu); ++at) {
        char text[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(at), text, sizeof(text), MF_BYPOSITION);
        entries.emplace_back(text, GetMenuState(menu, static_cast<UINT>(at), MF_BYPOSITION));
    }
    ASSERT_GE(entries.size(), 3u);
    const auto& [adapter, adapterState] = entries[entries.size() - 2];
    const auto& [read, readState] = entries.back();
    EXPECT_EQ(adapter, "Adapter on COM250, firmware 0x2000");
    EXPECT_NE(adapterState & MF_DISABLED, 0u);
    EXPECT_EQ(read, "Read the adapter again\tF5");
    EXPECT_EQ(readState & (MF_DISABLED | MF_GRAYED), 0u);

    MSG f5 { window(), WM_KEYDOWN, VK_F5, 0x003F0001, 0, {} };
    EXPECT_TRUE(form_->translateAccelerator(f5));
    EXPECT_TRUE(form_->busy());
    ASSERT_TRUE(runUntilCycleEnds());
    const std::string notice = textOf(childrenInOrder(window()).at(24));
    EXPECT_EQ(notice.rfind("Nothing was read: the port could not be opened.\r\nCOM250", 0), 0u) << notice;
    MSG other { window(), WM_KEYDOWN, VK_F6, 0x00400001, 0, {} };
    EXPECT_FALSE(form_->translateAccelerator(other));
}

// What a picture control paints, read back through WM_PRINTCLIENT into a
// 32-bit top-down bitmap of its client size: rows of B, G, R, unused.
std::vector<std::uint8_t> paintedBy(HWND picture, int width, int height)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(memory, target);
    SendMessageA(picture, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    GdiFlush();
    const auto* first = static_cast<const std::uint8_t*>(bits);
    std::vector<std::uint8_t> painted(first, first + static_cast<std::size_t>(width) * height * 4);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(target);
    return painted;
}

// Moved to a screen of another density (as WM_DPICHANGED tells), the window
// draws each picture for that density, as large as its tile, pixel for pixel.
TEST_F(StartedWindow, PicturesAreDrawnForTheDensityAndFillTheirTiles)
{
    const std::vector<HWND> children = childrenInOrder(window());
    for (int dpi : { 120, 144, 168, 96 }) {
        RECT suggested { 0, 0, scaled(ClientWidth, dpi) + 20, scaled(ClientHeight, dpi) + 40 };
        SendMessageA(window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE("Image" + std::to_string(n) + " at " + std::to_string(dpi) + " DPI");
            const HWND image = children[static_cast<std::size_t>(n - 1)];
            const Rect tile = imageRect(n, dpi);
            RECT client;
            GetClientRect(image, &client);
            ASSERT_EQ(client.right, tile.width);
            ASSERT_EQ(client.bottom, tile.height);
            const pictures::PixelBuffer drawn = pictures::renderLinePicture(n, dpi);
            const std::vector<std::uint8_t> painted = paintedBy(image, tile.width, tile.height);
            int differing = 0;
            for (int y = 0; y < tile.height; ++y) {
                for (int x = 0; x < tile.width; ++x) {
                    const pictures::Rgba want = drawn.pixel(x, y);
                    const std::uint8_t* seen = &painted[(static_cast<std::size_t>(y) * tile.width + x) * 4];
                    differing += seen[2] == want.r && seen[1] == want.g && seen[0] == want.b ? 0 : 1;
                }
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

} // namespace
} // namespace korvan::panel::win32
