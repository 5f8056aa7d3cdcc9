// PNG output for the rendered pictures. The image is written as 8-bit RGBA,
// unfiltered, in one zlib stream at zlib's best compression; chunk CRCs are
// zlib's too. Drawn pictures are runs of a few colours, which deflate packs
// well without row filters.
#pragma once

#include "panel/pictures/pixel_buffer.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korvan::pictures {

// Throws std::length_error for a picture whose rows exceed what one PNG chunk
// holds (2 GiB), std::bad_alloc when zlib runs out of memory.
std::vector<std::uint8_t> encodePng(const PixelBuffer& image);

// Creates missing parent folders. Throws std::runtime_error when the file cannot be written.
void writePng(const std::filesystem::path& file, const PixelBuffer& image);

} // namespace korvan::pictures
