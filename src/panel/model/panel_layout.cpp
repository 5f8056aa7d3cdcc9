/*
 * Turns a control's number and a display density into a rectangle. The number picks a place from a
 * table in 96-dpi design pixels, and the place is then scaled together with the size that buttons
 * or pictures share. The notice has no table entry and is placed from the client size instead.
 * Nothing is stored between calls, so a change of density only needs the rectangles asked for
 * again.
 */
#include "panel/model/panel_layout.h"

#include "panel/pictures/line_pictures.h"

#include <array>
#include <stdexcept>
#include <string>

namespace korvan::panel {
namespace {

struct Place {
    int left;
    int top;
};

// Left column buttons at x 8 and pictures at x 112, right column at 200 and
// 304; rows start at y 8, 104 and 200, the OFF button 48 px under the ON
// button and the picture 4 px under it.
constexpr std::array<Place, 12> ButtonPlaces { { { 8, 8 },
                                                 { 8, 56 },
                                                 { 8, 104 },
                                                 { 8, 152 },
                                                 { 8, 200 },
                                                 { 8, 248 },
                                                 { 200, 104 },
                                                 { 200, 152 },
                                                 { 200, 200 },
                                                 { 200, 248 },
                                                 { 200, 8 },
                                                 { 200, 56 } } };
// Entries go in pairs: a line's two pictures lie on the same spot, so showing one means hiding the
// other.
constexpr std::array<Place, 12> ImagePlaces { { { 112, 12 },
                                                { 112, 12 },
                                                { 112, 108 },
                                                { 112, 108 },
                                                { 112, 204 },
                                                { 112, 204 },
                                                { 304, 108 },
                                                { 304, 108 },
                                                { 304, 204 },
                                                { 304, 204 },
                                                { 304, 12 },
                                                { 304, 12 } } };
constexpr int ButtonWidth = 89;
constexpr int ButtonHeight = 41;

const Place& placeOf(const std::array<Place, 12>& places, int number, const char* kind)
{
    // Control numbers start at 1 and the array at 0; the range is tested first because operator[]
    // does not test it.
    if (number < 1 || number > static_cast<int>(places.size()))
        throw std::out_of_range(std::string("no ") + kind + " " + std::to_string(number));
    return places[static_cast<std::size_t>(number - 1)];
}

Rect scaledRect(const Place& place, int width, int height, int dpi)
{
    // Width and height are scaled on their own, not as a difference of scaled edges, so buttons
    // keep one common size wherever they stand.
    return { scaled(place.left, dpi), scaled(place.top, dpi), scaled(width, dpi), scaled(height, dpi) };
}

} // namespace

// Adding half the divisor makes the integer division round to nearest: 89 at 144 dpi is (12816 +
// 48) / 96 = 134. This holds for values from zero up.
int scaled(int designPixels, int dpi) { return (designPixels * dpi + DesignDpi / 2) / DesignDpi; }

Rect buttonRect(int button, int dpi)
{
    return scaledRect(placeOf(ButtonPlaces, button, "button"), ButtonWidth, ButtonHeight, dpi);
}

Rect imageRect(int image, int dpi)
{
    return scaledRect(placeOf(ImagePlaces, image, "image"), pictures::TileWidth, pictures::TileHeight, dpi);
}

Rect noticeRect(int dpi)
{
    // Under the lowest buttons, as wide as the panel's margins allow.
    return scaledRect({ 8, ClientHeight }, ClientWidth - 16, NoticeHeight - 6, dpi);
}

} // namespace korvan::panel
