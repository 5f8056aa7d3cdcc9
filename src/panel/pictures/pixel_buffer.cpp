/*
 * Keeps the pixels in one contiguous row-by-row byte vector and checks coordinates on access:
 * reading outside throws, writing outside does nothing. inkPixel builds on both to darken a pixel
 * by partial coverage, testing the position first because its read would throw.
 */
#include "panel/pictures/pixel_buffer.h"

#include <algorithm>
#include <stdexcept>

namespace korvan::pictures {

PixelBuffer::PixelBuffer(int width, int height, Rgba fill)
    : width_(width)
    , height_(height)
{
    // Tested before the resize, where a negative size would turn into a huge unsigned one.
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("PixelBuffer: width and height must be positive");
    bytes_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * BytesPerPixel);
    for (std::size_t i = 0; i < bytes_.size(); i += BytesPerPixel) {
        bytes_[i] = fill.r;
        bytes_[i + 1] = fill.g;
        bytes_[i + 2] = fill.b;
        bytes_[i + 3] = fill.a;
    }
}

bool PixelBuffer::contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

std::size_t PixelBuffer::offset(int x, int y) const
{
    // Widened before multiplying, so that the product is not computed in int. In an image 10 wide,
    // (3, 2) is pixel 23, byte 92.
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x))
        * BytesPerPixel;
}

Rgba PixelBuffer::pixel(int x, int y) const
{
    if (!contains(x, y))
        throw std::out_of_range("PixelBuffer::pixel: outside the image");
    const std::size_t i = offset(x, y);
    return { bytes_[i], bytes_[i + 1], bytes_[i + 2], bytes_[i + 3] };
}

void PixelBuffer::setPixel(int x, int y, Rgba colour)
{
    if (!contains(x, y))
        return;
    const std::size_t i = offset(x, y);
    bytes_[i] = colour.r;
    bytes_[i + 1] = colour.g;
    bytes_[i + 2] = colour.b;
    bytes_[i + 3] = colour.a;
}

void inkPixel(PixelBuffer& image, int x, int y, int covered, int total)
{
    if (!image.contains(x, y) || covered <= 0)
        return;
    const Rgba before = image.pixel(x, y);
    // Coverage above total counts as full, so this never goes negative.
    const int uncovered = total - std::min(covered, total);
    // Adding half of total rounds to nearest: white covered 192 of 256 gives (255 * 64 + 128) /
    // 256 = 64, not 63. total must be positive.
    const auto darkened
        = [&](std::uint8_t channel) { return static_cast<std::uint8_t>((channel * uncovered + total / 2) / total); };
    image.setPixel(x, y, { darkened(before.r), darkened(before.g), darkened(before.b), before.a });
}

} // namespace korvan::pictures
