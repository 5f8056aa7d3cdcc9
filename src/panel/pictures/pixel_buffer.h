// A plain RGBA image held in memory: four bytes per pixel in the order R, G, B, A,
// rows top to bottom with no padding. A Qt front end wraps data() in a QImage of
// Format_RGBA8888 as it is; a native front end swaps R and B for its 32-bit DIBs.
// Alpha is straight (not premultiplied), as both of those and PNG expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvan::pictures {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend bool operator==(Rgba, Rgba) = default;
};

inline constexpr Rgba Transparent { 0, 0, 0, 0 };
inline constexpr Rgba White { 255, 255, 255, 255 };
inline constexpr Rgba Black { 0, 0, 0, 255 };

class PixelBuffer {
public:
    static constexpr int BytesPerPixel = 4;

    PixelBuffer(int width, int height, Rgba fill = Transparent);

    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerLine() const { return width_ * BytesPerPixel; }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t sizeInBytes() const { return bytes_.size(); }

    bool contains(int x, int y) const;
    // Throws std::out_of_range outside the image.
    Rgba pixel(int x, int y) const;
    // Drawing may run over the edges; what falls outside is dropped.
    void setPixel(int x, int y, Rgba colour);

    friend bool operator==(const PixelBuffer&, const PixelBuffer&) = default;

private:
    std::size_t offset(int x, int y) const;

    int width_;
    int height_;
    std::vector<std::uint8_t> bytes_;
};

// Black laid over pixel (x, y) in the share covered / total of its area, as
// anti-aliased edges are drawn; outside the image nothing happens.
void inkPixel(PixelBuffer& image, int x, int y, int covered, int total);

} // namespace korvan::pictures
