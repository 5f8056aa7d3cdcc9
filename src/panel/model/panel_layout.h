// Where the panel's controls sit, at any display density.
//
// The window is laid out at 96 pixels per inch; at another density every
// place, size and font height is scaled by dpi/96 and rounded. The pictures
// are drawn for that density by the picture code and fill their tiles
// exactly (pictures::renderLinePicture(n, dpi) is imageRect(n, dpi) in size),
// so nothing is resampled. Pure arithmetic, no window system.
#pragma once

namespace korvan::panel {

struct Rect {
    int left;
    int top;
    int width;
    int height;

    friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr int DesignDpi = 96;
inline constexpr int ClientWidth = 390;
inline constexpr int ClientHeight = 298;
inline constexpr int ButtonFontPixels = 27;
// A notice takes a strip under the panel, which the client area grows by
// while it is shown; its text is NoticeFontPixels high.
inline constexpr int NoticeHeight = 40;
inline constexpr int NoticeFontPixels = 12;

// Design pixels at dpi, rounded to the nearest pixel.
int scaled(int designPixels, int dpi);

// ButtonN and ImageN (1 to 12) in client coordinates at dpi. Throws
// std::out_of_range for another number.
Rect buttonRect(int button, int dpi);
Rect imageRect(int image, int dpi);
// The notice's text in client coordinates at dpi.
Rect noticeRect(int dpi);

} // namespace korvan::panel
