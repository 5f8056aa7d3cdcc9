// Where the panel's controls sit, at any display density.
//
// The window is laid out at 96 pixels per inch; at another density every
// place, size and font height is scaled by dpi/96 and rounded. The pictures
// are not scaled that way: they are drawn at the largest whole factor not
// above dpi/96 and centred in their scaled tile, so that each of their pixels
// becomes a whole block and nothing is resampled. At 96 the picture fills its
// tile exactly. Pure arithmetic, no window system.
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

// The whole factor the pictures are drawn at, and where the drawn picture
// sits inside its tile.
int pictureScale(int dpi);
Rect pictureInTile(int dpi);

} // namespace korvan::panel
