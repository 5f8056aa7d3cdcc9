// PNG output for the rendered pictures, without an image or compression library.
// The image is written as 8-bit RGBA, unfiltered, in a zlib stream of "stored"
// (uncompressed) deflate blocks: any PNG reader takes it, and for icons of a few
// kilobytes the lost compression does not matter.
#pragma once

#include "pixel_buffer.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korvan::pictures {

std::vector<std::uint8_t> encodePng(const PixelBuffer& image);

// Creates missing parent folders. Throws std::runtime_error when the file cannot be written.
void writePng(const std::filesystem::path& file, const PixelBuffer& image);

} // namespace korvan::pictures
