/*
 * Measures and draws text in two fixed-size bitmap faces, ten and eight rows high, whose glyphs
 * are spelled out as strings with one character per pixel. glyphsOf selects the table of a face
 * and glyphFor searches it; textWidth and drawText both advance by the width of a glyph's first
 * row, so the measured width is exactly how far drawing moves. Spacing is therefore part of the
 * glyph patterns, and a character without a table entry throws.
 */
#include "panel/pictures/serif_font.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>

namespace korvan::pictures {
namespace {

// '#' is ink; '+' and ':' are edge pixels (mid and light grey) shown only in
// smoothed type; '.' is ground.
using Rows10 = std::array<std::string_view, 10>;
using Rows8 = std::array<std::string_view, 8>;

constexpr Rows10 Digit0 {
    "+####+", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", "+####+",
};
constexpr Rows10 Digit1 {
    "..##..", "+###..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", ".####.",
};
constexpr Rows10 Digit3 {
    ":####.", "#...##", "....##", "...+#+", ".####.", "...+##", "....##", "....##", "#...##", ":####+",
};
constexpr Rows10 Digit4 {
    "....#.", "...##.", "..###.", "..+##.", ".#.##.", "#+.##.", "######", "...##.", "...##.", "..####",
};
constexpr Rows10 Digit5 {
    ".#####", ".#....", ".#....", ".####+", "...:##", "....##", "....##", "....##", "#..+#+", ":###..",
};
// Seven columns wide where the other digits have six, so a number's width depends on its digits.
constexpr Rows10 Digit7 {
    "#######", "#....##", "....+#+", "....##.", "...+#+.", "...##..", "...##..", "..+##..", "..##...", "..##...",
};
constexpr Rows10 Digit9 {
    "+####+", "##..##", "##..##", "##..##", ":#####", "....##", "....##", "...+##", "...##+", ".###+.",
};
// The capitals of this face have blank columns on both sides as letter spacing, since drawText
// adds none. They hold no grey pixels, so they look the same crisp and smoothed.
constexpr Rows10 CapitalC {
    "....####.#.", "..##....##.", ".##......#.", ".##........", ".##........",
    ".##........", ".##........", ".##......#.", "..##....#..", "....####...",
};
constexpr Rows10 CapitalD {
    ".#######...", "..##...##..", "..##....##.", "..##....##.", "..##....##.",
    "..##....##.", "..##....##.", "..##....##.", "..##...##..", ".#######...",
};
constexpr Rows10 CapitalK {
    ".####..###.", "..##....#..", "..##...#...", "..##..#....", "..##.##....",
    "..#####....", "..##.##....", "..##..##...", "..##...##..", ".####.####.",
};
constexpr Rows10 CapitalL {
    ".####.....", "..##......", "..##......", "..##......", "..##......",
    "..##......", "..##......", "..##....#.", "..##...##.", ".########.",
};
constexpr Rows10 CapitalT {
    ".########.", ".#..##..#.", "....##....", "....##....", "....##....",
    "....##....", "....##....", "....##....", "....##....", "...####...",
};
constexpr Rows10 CapitalX {
    ".####..###.", "...##..#...", "...##..#...", "....###....", "....##.....",
    ".....##....", "....###....", "...#..##...", "...#..##...", ".###..####.",
};
constexpr Rows10 Hyphen10 {
    "......", "......", "......", "......", "......", ".####.", ".####.", "......", "......", "......",
};

// The small capitals carry one column of tracking on their right.
constexpr Rows8 SmallE {
    "#####.", ".#..#.", ".#....", ".###..", ".#....", ".#....", ".#..#.", "#####.",
};
constexpr Rows8 SmallI {
    "###.", ".#..", ".#..", ".#..", ".#..", ".#..", ".#..", "###.",
};
constexpr Rows8 SmallK {
    "###.###.", ".#...#..", ".#..#...", ".#.#....", ".###....", ".#..#...", ".#...#..", "###.###.",
};
constexpr Rows8 SmallL {
    "###....", ".#.....", ".#.....", ".#.....", ".#.....", ".#.....", ".#...#.", "######.",
};
constexpr Rows8 SmallN {
    "##..###.", ".##..#..", ".#.#.#..", ".#.#.#..", ".#..##..", ".#..##..", ".#...#..", "###..#..",
};
constexpr Rows8 SmallT {
    "#####.", "#.#.#.", "..#...", "..#...", "..#...", "..#...", "..#...", ".###..",
};
constexpr Rows8 SmallX {
    "###.###.", ".#...#..", "..#.#...", "...#....", "...#....", "..#.#...", ".#...#..", "###.###.",
};
constexpr Rows8 SmallHyphen {
    "....", "....", "....", "....", "###.", "....", "....", "....",
};
// Blank, but needed: its three columns are the advance of a space, and without an entry a space
// would throw.
constexpr Rows8 SmallSpace {
    "...", "...", "...", "...", "...", "...", "...", "...",
};

// `rows` only refers to one of the arrays above, which live as long as the program. A span lets
// glyphs of ten and eight rows share this type.
struct Glyph {
    char character;
    std::span<const std::string_view> rows;
};

// Only these characters can be drawn in this face; 2, 6, 8 and the space, for example, have no
// entry. A new one needs its pattern above and an entry here. Order matters only in that
// textHeight reads the first entry.
constexpr std::array Serif10Glyphs {
    Glyph { '0', Digit0 },   Glyph { '1', Digit1 },   Glyph { '3', Digit3 },   Glyph { '4', Digit4 },
    Glyph { '5', Digit5 },   Glyph { '7', Digit7 },   Glyph { '9', Digit9 },   Glyph { 'C', CapitalC },
    Glyph { 'D', CapitalD }, Glyph { 'K', CapitalK }, Glyph { 'L', CapitalL }, Glyph { 'T', CapitalT },
    Glyph { 'X', CapitalX }, Glyph { '-', Hyphen10 },
};

constexpr std::array SerifCapitals8Glyphs {
    Glyph { 'E', SmallE }, Glyph { 'I', SmallI },      Glyph { 'K', SmallK },
    Glyph { 'L', SmallL }, Glyph { 'N', SmallN },      Glyph { 'T', SmallT },
    Glyph { 'X', SmallX }, Glyph { '-', SmallHyphen }, Glyph { ' ', SmallSpace },
};

// Measuring and advancing use only the first row's width, so a row of another length would be
// drawn out of step with them. A row left out at the end of an array is an empty string and fails
// here too.
constexpr bool rectangular(std::span<const Glyph> glyphs)
{
    for (const Glyph& glyph : glyphs)
        for (std::string_view row : glyph.rows)
            if (row.size() != glyph.rows.front().size())
                return false;
    return true;
}
static_assert(rectangular(Serif10Glyphs) && rectangular(SerifCapitals8Glyphs),
              "every row of a glyph must be as wide as its first");

// Any face other than Serif10 gets the eight-row table.
std::span<const Glyph> glyphsOf(Face face)
{
    if (face == Face::Serif10)
        return Serif10Glyphs;
    return SerifCapitals8Glyphs;
}

// The search is case-sensitive, so 'k' throws although 'K' is there. The reference returned points
// into the static table and stays valid.
const Glyph& glyphFor(char character, Face face)
{
    const auto glyphs = glyphsOf(face);
    const auto found = std::find_if(glyphs.begin(), glyphs.end(),
                                    [character](const Glyph& glyph) { return glyph.character == character; });
    if (found == glyphs.end())
        throw std::invalid_argument(std::string("no glyph for '") + character + "'");
    return *found;
}

// These greys replace the pixel outright instead of blending with it, so they look like soft edges
// only on a white ground.
constexpr Rgba MidGrey { 0x80, 0x80, 0x80, 0xFF };
constexpr Rgba LightGrey { 0xC0, 0xC0, 0xC0, 0xFF };

} // namespace

// The first glyph speaks for its whole table, because all entries of a table are built from the
// same row type: 10 for Serif10, 8 for the small capitals.
int textHeight(Face face) { return static_cast<int>(glyphsOf(face).front().rows.size()); }

// "15" in Serif10 is 6 + 6 = 12. "K-LINE TX" in the small capitals is 8 + 4 + 7 + 4 + 8 + 6 + 3 +
// 6 + 8 = 54, including the blank column after the X. An empty text gives 0.
int textWidth(std::string_view text, Face face)
{
    int width = 0;
    for (char character : text)
        width += static_cast<int>(glyphFor(character, face).rows.front().size());
    return width;
}

// Ground pixels are left untouched, so whatever is already in the image shows between the strokes.
// Glyphs are looked up one at a time: a missing character throws after those before it have been
// drawn.
void drawText(PixelBuffer& image, Point topLeft, std::string_view text, Face face, Smoothing smoothing)
{
    const bool smoothed = smoothing == Smoothing::Smoothed;
    int left = topLeft.x;
    for (char character : text) {
        const Glyph& glyph = glyphFor(character, face);
        for (int row = 0; row < static_cast<int>(glyph.rows.size()); ++row) {
            const std::string_view bits = glyph.rows[static_cast<std::size_t>(row)];
            for (int column = 0; column < static_cast<int>(bits.size()); ++column) {
                const int x = left + column;
                const int y = topLeft.y + row;
                switch (bits[static_cast<std::size_t>(column)]) {
                case '#':
                    image.setPixel(x, y, Black);
                    break;
                // Crisp type skips both kinds of edge pixel instead of turning them black, which
                // would thicken the strokes.
                case '+':
                    if (smoothed)
                        image.setPixel(x, y, MidGrey);
                    break;
                case ':':
                    if (smoothed)
                        image.setPixel(x, y, LightGrey);
                    break;
                default:
                    break;
                }
            }
        }
        // The next glyph starts right after this one's last column: for "15" at x = 60, the 1
        // takes columns 60 to 65 and the 5 begins at 66.
        left += static_cast<int>(glyph.rows.front().size());
    }
}

} // namespace korvan::pictures
