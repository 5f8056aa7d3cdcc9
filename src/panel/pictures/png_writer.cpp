#include "panel/pictures/png_writer.h"

#include "panel/pictures/file_bytes.h"

#include <zlib.h>

#include <array>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvan::pictures {
namespace {

constexpr std::array<std::uint8_t, 8> Signature { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

// PNG's own limit on a chunk's length; below it every length also fits zlib's
// 32-bit counts.
constexpr std::size_t LargestChunk = 0x7FFFFFFF;

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Length, type, data, and the CRC of type and data.
void appendChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data)
{
    if (data.size() > LargestChunk)
        throw std::length_error("picture too large for a PNG chunk");
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const std::span<const std::uint8_t> typeAndData = std::span(out).subspan(typeStart);
    appendBigEndian(out,
                    static_cast<std::uint32_t>(::crc32(0, typeAndData.data(), static_cast<uInt>(typeAndData.size()))));
}

// Each row is preceded by its filter type, 0 (none).
std::vector<std::uint8_t> scanlines(const PixelBuffer& image)
{
    const auto rowBytes = static_cast<std::size_t>(image.bytesPerLine());
    if ((rowBytes + 1) * static_cast<std::size_t>(image.height()) > LargestChunk)
        throw std::length_error("picture too large for one zlib stream");
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        raw.push_back(0);
        const std::uint8_t* row = image.data() + rowBytes * static_cast<std::size_t>(y);
        raw.insert(raw.end(), row, row + rowBytes);
    }
    return raw;
}

// The zlib stream an IDAT chunk holds: header, deflate data, Adler-32 of the
// raw bytes, as compress2 writes them.
std::vector<std::uint8_t> zlibStream(const std::vector<std::uint8_t>& raw)
{
    const auto rawSize = static_cast<uLong>(raw.size());
    uLongf compressedSize = ::compressBound(rawSize);
    std::vector<std::uint8_t> out(compressedSize);
    const int status = ::compress2(out.data(), &compressedSize, raw.data(), rawSize, Z_BEST_COMPRESSION);
    if (status == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (status != Z_OK)
        throw std::runtime_error("zlib cannot compress the picture (error " + std::to_string(status) + ")");
    out.resize(compressedSize);
    return out;
}

} // namespace

std::vector<std::uint8_t> encodePng(const PixelBuffer& image)
{
    std::vector<std::uint8_t> png(Signature.begin(), Signature.end());

    std::vector<std::uint8_t> header;
    appendBigEndian(header, static_cast<std::uint32_t>(image.width()));
    appendBigEndian(header, static_cast<std::uint32_t>(image.height()));
    header.insert(header.end(), { 8, 6, 0, 0, 0 }); // 8 bits, RGBA, deflate, adaptive filters, no interlace
    appendChunk(png, "IHDR", header);

    appendChunk(png, "IDAT", zlibStream(scanlines(image)));
    appendChunk(png, "IEND", {});
    return png;
}

void writePng(const std::filesystem::path& file, const PixelBuffer& image) { writeFileBytes(file, encodePng(image)); }

} // namespace korvan::pictures
