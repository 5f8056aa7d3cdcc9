// A small deflate compressor (RFC 1951) for the PNG writer, without a
// compression library. It finds repeats greedily through hash chains over a
// 32 KiB window and codes everything in one block with the fixed Huffman
// codes. Drawn pictures are long runs of a few colours, which this packs to a
// few percent of their size; the best ratios need the dynamic codes it leaves
// out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvan::pictures {

// Raw deflate data, without a zlib or gzip wrapper.
std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> data);

} // namespace korvan::pictures
