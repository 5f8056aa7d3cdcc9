/*
 * Checks the PNG encoder against zlib and against known bytes. chunksOf splits a file into its
 * chunks, whose checksums zlib recomputes; the joined IDAT data is then inflated and compared row
 * by row with the picture that patterned drew. The last test checks that writePng puts the same
 * bytes on disk and creates the folders it needs.
 */
#include "panel/pictures/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvan::pictures {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte is widened to 32 unsigned bits before the shift; as a plain int, a first byte of 0x80
// or more would be shifted into the sign bit.
std::uint32_t bigEndianAt(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t { bytes[at] } << 24 | std::uint32_t { bytes[at + 1] } << 16
        | std::uint32_t { bytes[at + 2] } << 8 | std::uint32_t { bytes[at + 3] };
}

struct Chunk {
    std::string type;
    Bytes data;
    std::uint32_t crc;
};

std::vector<Chunk> chunksOf(const Bytes& png)
{
    std::vector<Chunk> chunks;
    // Skips the 8-byte signature. Length, type and checksum take 12 bytes besides the data, so an
    // IHDR with 13 bytes of data moves the position from 8 to 33.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = bigEndianAt(png, at);
        const auto data = png.begin() + static_cast<std::ptrdiff_t>(at + 8);
        chunks.push_back({ std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4), data),
                           Bytes(data, data + length), bigEndianAt(png, at + 8 + length) });
        at += 12 + length;
    }
    return chunks;
}

// A picture whose every byte depends on its place, so that a swapped, lost or
// shifted byte shows.
PixelBuffer patterned(int width, int height)
{
    PixelBuffer image(width, height);
    // Sums above 255 wrap: column 199 of row 99 gives 298, stored as 42.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                             static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(x + y) });
    return image;
}

TEST(PngWriter, OnePixelImageHasTheKnownHeaderAndTrailer)
{
    const Bytes png = encodePng(PixelBuffer(1, 1));
    const Bytes signature { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    // Signature, IHDR chunk and empty IEND chunk; whatever exceeds them is left for IDAT.
    ASSERT_GT(png.size(), 8u + 25u + 12u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), signature);

    const std::vector<Chunk> chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 1 and height 1, 8 bits per channel, colour type 6 (RGBA), then compression, filter and
    // interlace methods, all 0.
    EXPECT_EQ(chunks[0].data, (Bytes { 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0 }));
    EXPECT_EQ(chunks[0].crc, 0x1F15C489u);
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    // With no data the checksum covers only the letters IEND, so it is the same in every PNG.
    EXPECT_EQ(chunks[2].crc, 0xAE426082u);
}

// Large enough for repeats far back in the deflate window.
TEST(PngWriter, ZlibReadsBackEveryByte)
{
    const PixelBuffer image = patterned(200, 100);
    const Bytes png = encodePng(image);

    Bytes compressed;
    for (const Chunk& chunk : chunksOf(png)) {
        // The checksum covers the type and the data but not the length, so the two are joined
        // first.
        Bytes typed(chunk.type.begin(), chunk.type.end());
        typed.insert(typed.end(), chunk.data.begin(), chunk.data.end());
        EXPECT_EQ(chunk.crc, ::crc32(0, typed.data(), static_cast<uInt>(typed.size()))) << chunk.type;
        if (chunk.type == "IHDR") {
            EXPECT_EQ(bigEndianAt(chunk.data, 0), 200u);
            EXPECT_EQ(bigEndianAt(chunk.data, 4), 100u);
        }
        // A PNG may split its zlib stream over several IDAT chunks; only their data joined in
        // order can be inflated.
        if (chunk.type == "IDAT")
            compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
    }

    const std::size_t rowBytes = 1 + static_cast<std::size_t>(image.bytesPerLine());
    // One byte more than expected, so a stream that is one byte too long shows as a wrong size.
    // uncompress takes rawSize as the room available and returns the bytes written.
    Bytes raw(rowBytes * 100 + 1);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    ASSERT_EQ(::uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())), Z_OK);
    ASSERT_EQ(rawSize, rowBytes * 100);
    for (int y = 0; y < 100; ++y) {
        const auto row = raw.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y));
        // Each row begins with its filter type. Type 0 leaves the bytes unchanged, which is why
        // the rest can be compared directly with the pixels.
        EXPECT_EQ(*row, 0) << "filter of row " << y;
        const std::uint8_t* pixels = image.data() + static_cast<std::size_t>(image.bytesPerLine() * y);
        ASSERT_TRUE(std::equal(row + 1, row + static_cast<std::ptrdiff_t>(rowBytes), pixels)) << "row " << y;
    }
}

TEST(PngWriter, WritesTheEncodingIntoNewFolders)
{
    const auto folder = std::filesystem::path(testing::TempDir()) / "korvan_png_writer";
    // Folders left by an earlier run would hide a failure to create them.
    std::filesystem::remove_all(folder);
    const auto file = folder / "16x16" / "apps" / "picture.png";
    const PixelBuffer image = patterned(16, 16);

    writePng(file, image);

    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators read the raw bytes; formatted input would skip those that look like
    // white space.
    const Bytes written { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    in.close(); // Windows removes no open file
    EXPECT_EQ(written, encodePng(image));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace korvan::pictures
