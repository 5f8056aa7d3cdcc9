#include "panel/pictures/png_writer.h"

#include "panel/pictures/deflate.h"
#include "panel/pictures/file_bytes.h"

#include <array>
#include <span>
#include <string_view>

namespace korvan::pictures {
namespace {

constexpr std::array<std::uint8_t, 8> Signature { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

constexpr std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr auto CrcTable = makeCrcTable();

std::uint32_t crc32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes)
        c = CrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes)
{
    constexpr std::uint32_t Modulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % Modulus;
        b = (b + a) % Modulus;
    }
    return (b << 16) | a;
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Length, type, data, and the CRC of type and data.
void appendChunk(std::vector<std::uint8_t>& out, std::string_view type, std::span<const std::uint8_t> data)
{
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian(out, crc32(std::span(out).subspan(typeStart)));
}

// Each row is preceded by its filter type, 0 (none).
std::vector<std::uint8_t> scanlines(const PixelBuffer& image)
{
    const auto rowBytes = static_cast<std::size_t>(image.bytesPerLine());
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        raw.push_back(0);
        const std::uint8_t* row = image.data() + rowBytes * static_cast<std::size_t>(y);
        raw.insert(raw.end(), row, row + rowBytes);
    }
    return raw;
}

std::vector<std::uint8_t> zlibStream(std::span<const std::uint8_t> raw)
{
    std::vector<std::uint8_t> out { 0x78, 0x01 }; // deflate, 32K window, no preset dictionary
    const std::vector<std::uint8_t> compressed = deflate(raw);
    out.insert(out.end(), compressed.begin(), compressed.end());
    appendBigEndian(out, adler32(raw));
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
