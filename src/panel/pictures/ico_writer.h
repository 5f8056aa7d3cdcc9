// Windows icon (.ico) output for the rendered application icon, without an
// image library. An icon file is a directory of entries, one per size; each
// entry here is 32-bit: below 256 pixels a bottom-up BGRA bitmap with its
// 1-bit AND mask (set where the pixel is fully transparent, for the few
// readers that still use it), and at 256 pixels a PNG, the form Windows
// expects for the large size.
#pragma once

#include "panel/pictures/pixel_buffer.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korvan::pictures {

// Sizes up to 256 x 256; images are written in the order given. Throws
// std::invalid_argument for an empty list or an image that is not square or
// larger than 256 pixels.
std::vector<std::uint8_t> encodeIco(const std::vector<PixelBuffer>& images);

// Creates missing parent folders. Throws std::runtime_error when the file cannot be written.
void writeIco(const std::filesystem::path& file, const std::vector<PixelBuffer>& images);

} // namespace korvan::pictures
