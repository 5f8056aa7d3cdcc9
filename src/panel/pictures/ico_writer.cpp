/*
 * Packs square images into one icon file: a directory header, one directory entry per image, then
 * the image data in the same order. Each image is encoded before the directory is written, because
 * its entry records the encoded size and the offset where the data starts. Images below 256 pixels
 * are stored as bitmaps with a transparency mask, those of 256 as PNG.
 */
#include "panel/pictures/ico_writer.h"

#include "panel/pictures/file_bytes.h"
#include "panel/pictures/png_writer.h"

namespace korvan::pictures {
namespace {

constexpr int LargestIconSize = 256;
constexpr std::uint32_t DirectoryHeaderBytes = 6;
constexpr std::uint32_t DirectoryEntryBytes = 16;
constexpr std::uint32_t BitmapInfoHeaderBytes = 40;

void appendLittleEndian16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void appendLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    appendLittleEndian16(out, value & 0xFFFF);
    appendLittleEndian16(out, value >> 16);
}

// A BITMAPINFOHEADER whose height counts the colour rows and the mask rows,
// then the colour rows bottom-up, then the mask rows bottom-up, each mask row
// padded to a multiple of four bytes.
std::vector<std::uint8_t> bitmapEntry(const PixelBuffer& image)
{
    // The width stands for both sides, which holds because encodeIco refuses images that are not
    // square.
    const int size = image.width();
    // One bit per pixel, rounded up to whole 32-bit words: 16 pixels take 4 bytes, 48 take 8.
    const std::uint32_t maskRowBytes = static_cast<std::uint32_t>((size + 31) / 32 * 4);
    const std::uint32_t colourBytes = static_cast<std::uint32_t>(image.sizeInBytes());
    const std::uint32_t maskBytes = maskRowBytes * static_cast<std::uint32_t>(size);

    std::vector<std::uint8_t> out;
    out.reserve(BitmapInfoHeaderBytes + colourBytes + maskBytes);
    appendLittleEndian32(out, BitmapInfoHeaderBytes);
    appendLittleEndian32(out, static_cast<std::uint32_t>(size));
    appendLittleEndian32(out, static_cast<std::uint32_t>(2 * size));
    appendLittleEndian16(out, 1);  // planes
    appendLittleEndian16(out, 32); // bits per pixel
    appendLittleEndian32(out, 0);  // BI_RGB
    appendLittleEndian32(out, colourBytes + maskBytes);
    for (int field = 0; field < 4; ++field) // resolution and palette: unused
        appendLittleEndian32(out, 0);

    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const Rgba pixel = image.pixel(x, y);
            // Bitmap pixels are stored blue first, with alpha in the fourth byte.
            out.insert(out.end(), { pixel.b, pixel.g, pixel.r, pixel.a });
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(maskRowBytes, 0);
        for (int x = 0; x < size; ++x) {
            // A set mask bit marks a fully transparent pixel; partial alpha leaves it clear. The
            // leftmost pixel is the high bit, so x = 10 sets 0x20 in byte 1.
            if (image.pixel(x, y).a == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> encodeIco(const std::vector<PixelBuffer>& images)
{
    if (images.empty())
        throw std::invalid_argument("an icon needs at least one image");
    std::vector<std::vector<std::uint8_t>> entries;
    for (const PixelBuffer& image : images) {
        if (image.width() != image.height() || image.width() < 1 || image.width() > LargestIconSize)
            throw std::invalid_argument("icon images are square, 1 to 256 pixels");
        entries.push_back(image.width() == LargestIconSize ? encodePng(image) : bitmapEntry(image));
    }

    std::vector<std::uint8_t> out;
    appendLittleEndian16(out, 0); // reserved
    appendLittleEndian16(out, 1); // icon, not cursor
    appendLittleEndian16(out, static_cast<std::uint32_t>(images.size()));
    // Data begins right after the directory: with two images the first offset is 6 + 2 * 16 = 38,
    // and each later one adds the sizes before it.
    auto offset = static_cast<std::uint32_t>(DirectoryHeaderBytes + DirectoryEntryBytes * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto size = static_cast<std::uint8_t>(images[i].width() % LargestIconSize); // 0 means 256
        out.insert(out.end(), { size, size, 0, 0 }); // width, height, no palette, reserved
        appendLittleEndian16(out, 1);                // planes
        appendLittleEndian16(out, 32);               // bits per pixel
        appendLittleEndian32(out, static_cast<std::uint32_t>(entries[i].size()));
        appendLittleEndian32(out, offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    // Must follow the order of the directory loop, or the offsets point at the wrong image.
    for (const auto& entry : entries)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

void writeIco(const std::filesystem::path& file, const std::vector<PixelBuffer>& images)
{
    // Encoding finishes before the file is opened, so a rejected image list leaves an existing
    // file untouched.
    writeFileBytes(file, encodeIco(images));
}

} // namespace korvan::pictures
