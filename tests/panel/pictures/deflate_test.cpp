#include "panel/pictures/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvan::pictures {
namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib, reading raw deflate data, stands in for every PNG reader.
Bytes inflated(const Bytes& compressed, std::size_t expectedSize)
{
    z_stream stream {};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    Bytes out(expectedSize + 16);
    stream.next_in = const_cast<Bytes::value_type*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the end of the block";
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

Bytes repeated(std::size_t size, std::size_t period)
{
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>((i % period) * 37);
    return data;
}

// Bytes with no repeats worth coding, from a fixed linear congruential sequence.
Bytes noisy(std::size_t size)
{
    Bytes data(size);
    std::uint32_t state = 12345;
    for (auto& byte : data) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return data;
}

// Literals of both code lengths, every length code up to 258, near and far
// distances up to the edge of the window, and the empty input.
TEST(Deflate, ZlibReadsBackWhatWasCompressed)
{
    struct Case {
        std::string name;
        Bytes data;
    };
    Bytes farRepeat = noisy(1000);
    const Bytes gap = noisy(32768 - 1000);
    farRepeat.insert(farRepeat.end(), gap.begin(), gap.end());
    farRepeat.insert(farRepeat.end(), farRepeat.begin(), farRepeat.begin() + 1000);
    for (const Case& c : {
             Case { "empty", {} },
             Case { "one byte", { 0xFF } },
             Case { "all byte values", repeated(256, 256) },
             Case { "one long run", Bytes(100000, 0) },
             Case { "short period", repeated(5000, 4) },
             Case { "period of every length", repeated(20000, 259) },
             Case { "noise", noisy(70000) },
             Case { "repeat 32 KiB back", farRepeat },
         }) {
        EXPECT_EQ(inflated(deflate(c.data), c.data.size()), c.data) << c.name;
    }
}

TEST(Deflate, RunsShrinkToAFewPercent)
{
    const Bytes data = repeated(262144, 4);
    EXPECT_LT(deflate(data).size(), data.size() / 50);
}

} // namespace
} // namespace korvan::pictures
