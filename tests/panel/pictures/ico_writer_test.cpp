/*
 * Checks the bytes that encodeIco produces by taking the icon apart again. entriesOf walks the
 * directory with littleEndianAt and copies out each image's data, and the tests compare that with
 * the pictures that went in, which marked draws. A 256-pixel image is expected to be stored as a
 * PNG, a 20-pixel one as a 40-byte header followed by colour rows and mask rows. The last test
 * covers input that must be refused.
 */
#include "panel/pictures/ico_writer.h"
#include "panel/pictures/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace korvan::pictures {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Starts at the highest byte and works down to the first, so the bytes 0x00 0x01 read with width 2
// give 256. Reading past the end makes at() throw std::out_of_range, which fails the test.
std::uint32_t littleEndianAt(const Bytes& bytes, std::size_t at, int width = 4)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

struct Entry {
    int width;
    int height;
    int bitsPerPixel;
    Bytes data;
};

// The directory is a 6-byte header, with the image count at byte 4, and then 16 bytes for each
// image, so entry 1 begins at byte 22.
std::vector<Entry> entriesOf(const Bytes& ico)
{
    std::vector<Entry> entries;
    const std::uint32_t count = littleEndianAt(ico, 4, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        const std::uint32_t bytes = littleEndianAt(ico, at + 8);
        const std::uint32_t offset = littleEndianAt(ico, at + 12);
        EXPECT_LE(offset + bytes, ico.size());
        const auto begin = ico.begin() + offset;
        // Width and height are single bytes that cannot hold 256, so the format writes that size
        // as 0.
        entries.push_back({ ico[at] == 0 ? 256 : ico[at], ico[at + 1] == 0 ? 256 : ico[at + 1],
                            static_cast<int>(littleEndianAt(ico, at + 6, 2)), Bytes(begin, begin + bytes) });
    }
    return entries;
}

// Opaque everywhere but a transparent left column; each pixel's colour
// depends on its place, so a flipped or swapped row or channel shows.
PixelBuffer marked(int size)
{
    PixelBuffer image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y,
                           { static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x55,
                             static_cast<std::uint8_t>(x == 0 ? 0 : 0xFF) });
    return image;
}

TEST(IcoWriter, DirectoryListsEveryImageInOrderWithoutGapsOrOverlaps)
{
    const std::vector<int> sizes { 16, 20, 24, 32, 40, 48, 64, 256 };
    std::vector<PixelBuffer> images;
    for (int size : sizes)
        images.push_back(marked(size));
    const Bytes ico = encodeIco(images);

    EXPECT_EQ(littleEndianAt(ico, 0, 2), 0u);
    EXPECT_EQ(littleEndianAt(ico, 2, 2), 1u);
    const std::vector<Entry> entries = entriesOf(ico);
    ASSERT_EQ(entries.size(), sizes.size());
    // The first image comes directly after the directory: eight sizes give 6 + 16 * 8 = 134.
    // Adding each image's length then gives the one offset the next image may have.
    std::size_t expectedOffset = 6 + 16 * sizes.size();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(entries[i].width, sizes[i]);
        EXPECT_EQ(entries[i].height, sizes[i]);
        EXPECT_EQ(entries[i].bitsPerPixel, 32);
        EXPECT_EQ(littleEndianAt(ico, 6 + 16 * i + 12), expectedOffset);
        expectedOffset += entries[i].data.size();
    }
    // No bytes may follow the last image.
    EXPECT_EQ(expectedOffset, ico.size());
}

TEST(IcoWriter, LargestImageIsTheSamePngThePngWriterMakes)
{
    const PixelBuffer image = marked(256);
    const std::vector<Entry> entries = entriesOf(encodeIco({ image }));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, encodePng(image));
}

// 20 pixels: the mask rows need padding (3 bytes of bits in a 4-byte row).
TEST(IcoWriter, SmallImagesAreBottomUpBgraWithTheirMask)
{
    const int size = 20;
    const std::vector<Entry> entries = entriesOf(encodeIco({ marked(size) }));
    ASSERT_EQ(entries.size(), 1u);
    const Bytes& dib = entries[0].data;
    const std::size_t colourBytes = size * size * 4;
    const std::size_t maskRowBytes = 4;
    ASSERT_EQ(dib.size(), 40 + colourBytes + maskRowBytes * size);
    EXPECT_EQ(littleEndianAt(dib, 0), 40u);
    EXPECT_EQ(littleEndianAt(dib, 4), std::uint32_t(size));
    EXPECT_EQ(littleEndianAt(dib, 8), std::uint32_t(2 * size)); // colour rows and mask rows
    EXPECT_EQ(littleEndianAt(dib, 14, 2), 32u);
    EXPECT_EQ(littleEndianAt(dib, 16), 0u);

    // The first stored row is the image's bottom row.
    const auto pixelAt = [&](int x, int storedRow) { return 40 + (storedRow * size + x) * 4; };
    // Column 19 of stored row 0 lies at 40 + 19 * 4 = 116. The four bytes there are blue, green,
    // red and alpha, and marked made red the column and green the row.
    const std::size_t bottomRight = pixelAt(size - 1, 0);
    EXPECT_EQ((Bytes(dib.begin() + bottomRight, dib.begin() + bottomRight + 4)),
              (Bytes { 0x55, size - 1, size - 1, 0xFF }));
    const std::size_t topLeft = pixelAt(0, size - 1);
    EXPECT_EQ((Bytes(dib.begin() + topLeft, dib.begin() + topLeft + 4)), (Bytes { 0x55, 0, 0, 0 }));

    // Only the transparent left column is masked.
    for (int row = 0; row < size; ++row) {
        // The leftmost pixel is the highest bit of a mask byte, so column 0 alone gives 0x80.
        const std::size_t at = 40 + colourBytes + maskRowBytes * row;
        EXPECT_EQ((Bytes(dib.begin() + at, dib.begin() + at + 4)), (Bytes { 0x80, 0, 0, 0 })) << "mask row " << row;
    }
}

// An empty list, a picture that is not square, and one a pixel larger than 256.
TEST(IcoWriter, RefusesWhatAnIconCannotHold)
{
    EXPECT_THROW(encodeIco({}), std::invalid_argument);
    EXPECT_THROW(encodeIco({ PixelBuffer(16, 17) }), std::invalid_argument);
    EXPECT_THROW(encodeIco({ PixelBuffer(257, 257) }), std::invalid_argument);
}

} // namespace
} // namespace korvan::pictures
