// PNG output for the rendered pictures, without an image or compression library.
// The image is written as 8-bit RGBA, unfiltered, in a zlib stream compressed by
// the project's own small deflate (deflate.h): drawn pictures are runs of a few
// colours, which it packs well without row filters.
#pragma once

#include "panel/pictures/pixel_buffer.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korvan::pictures {

std::vector<std::uint8_t> encodePng(const PixelBuffer& image);

// Creates missing parent folders. Throws std::runtime_error when the file cannot be written.
void writePng(const std::filesystem::path& file, const PixelBuffer& image);

} // namespace korvan::pictures
