/*
 * Turns bytes into a single final block of literals and back-references. The main loop looks up
 * earlier positions whose three bytes hash alike, keeps the longest real match, and hands either
 * that match or one byte to the coding helpers, which all write through the same BitWriter. A
 * position enters the hash chains only once it has been coded, so a distance is at least 1. The
 * end-of-block symbol has to go out last, before finish.
 */
#include "panel/pictures/deflate.h"

#include <algorithm>
#include <array>

namespace korvan::pictures {
namespace {

constexpr std::size_t WindowSize = 32768;
constexpr std::size_t MinMatch = 3;
constexpr std::size_t MaxMatch = 258;
// Bounds the candidates compared at each position; a longer match further down the chain may be
// missed, but the output stays valid.
constexpr int MaxChain = 64;
constexpr std::size_t HashBits = 15;
constexpr std::size_t NoPosition = static_cast<std::size_t>(-1);

constexpr std::array<std::uint16_t, 29> LengthBase { 3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258 };
constexpr std::array<std::uint8_t, 29> LengthExtraBits { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
constexpr std::array<std::uint16_t, 30> DistanceBase { 1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                       33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577 };
constexpr std::array<std::uint8_t, 30> DistanceExtraBits { 0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13 };

// Bits go out least significant first; Huffman codes are defined most
// significant bit first, so they are reversed on the way in.
class BitWriter {
public:
    void bits(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            pending_ |= ((value >> i) & 1u) << filled_;
            if (++filled_ == 8)
                flush();
        }
    }
    void code(std::uint32_t code, int length)
    {
        // The whole shifted code is passed on, since bits keeps only its lowest bit.
        for (int i = length - 1; i >= 0; --i)
            bits(code >> i, 1);
    }
    std::vector<std::uint8_t> finish()
    {
        // A partly filled last byte goes out with zeros in its unused high bits.
        if (filled_ > 0)
            flush();
        return std::move(out_);
    }

private:
    void flush()
    {
        out_.push_back(static_cast<std::uint8_t>(pending_));
        pending_ = 0;
        filled_ = 0;
    }

    std::vector<std::uint8_t> out_;
    std::uint32_t pending_ = 0;
    int filled_ = 0;
};

// The fixed literal/length code of RFC 1951, 3.2.6.
void literalOrLength(BitWriter& out, std::uint32_t symbol)
{
    if (symbol < 144)
        out.code(0x30 + symbol, 8);
    else if (symbol < 256)
        out.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        out.code(symbol - 256, 7);
    else
        out.code(0xC0 + symbol - 280, 8);
}

void match(BitWriter& out, std::size_t length, std::size_t distance)
{
    // upper_bound finds the first base above the length, so the entry before it applies. Length 20
    // stops at 23, giving index 12, base 19, symbol 269 and the remainder 1 in two extra bits.
    const auto lengthCode = static_cast<std::size_t>(std::upper_bound(LengthBase.begin(), LengthBase.end(), length)
                                                     - LengthBase.begin() - 1);
    literalOrLength(out, static_cast<std::uint32_t>(257 + lengthCode));
    out.bits(static_cast<std::uint32_t>(length - LengthBase[lengthCode]), LengthExtraBits[lengthCode]);

    const auto distanceCode = static_cast<std::size_t>(
        std::upper_bound(DistanceBase.begin(), DistanceBase.end(), distance) - DistanceBase.begin() - 1);
    out.code(static_cast<std::uint32_t>(distanceCode), 5);
    out.bits(static_cast<std::uint32_t>(distance - DistanceBase[distanceCode]), DistanceExtraBits[distanceCode]);
}

std::size_t hashAt(std::span<const std::uint8_t> data, std::size_t at)
{
    const std::uint32_t key = std::uint32_t { data[at] } << 16 | std::uint32_t { data[at + 1] } << 8 | data[at + 2];
    // Keeps the top 15 bits of the 32-bit product as an index into head. Different triples can
    // share it, so candidates still have to be compared byte by byte.
    return (key * 2654435761u) >> (32 - HashBits);
}

} // namespace

std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> data)
{
    BitWriter out;
    out.bits(1, 1); // the final block
    out.bits(1, 2); // fixed Huffman codes

    std::vector<std::size_t> head(std::size_t { 1 } << HashBits, NoPosition);
    // head holds the newest position for each hash; previous links a position to the next older
    // one.
    std::vector<std::size_t> previous(data.size(), NoPosition);
    const auto remember = [&](std::size_t at) {
        // The last two positions have no three bytes to hash.
        if (at + MinMatch > data.size())
            return;
        std::size_t& first = head[hashAt(data, at)];
        previous[at] = first;
        first = at;
    };

    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        if (at + MinMatch <= data.size()) {
            const std::size_t longest = std::min(MaxMatch, data.size() - at);
            std::size_t candidate = head[hashAt(data, at)];
            // Chains run from near to far, so the first candidate beyond the window ends the walk.
            for (int chain = 0; chain < MaxChain && candidate != NoPosition && at - candidate <= WindowSize; ++chain) {
                std::size_t length = 0;
                // The match may run past at into bytes it produces itself: ten equal bytes become
                // one literal and a match of length 9 at distance 1.
                while (length < longest && data[candidate + length] == data[at + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = at - candidate;
                    if (length == longest)
                        break;
                }
                candidate = previous[candidate];
            }
        }
        if (bestLength >= MinMatch) {
            match(out, bestLength, bestDistance);
            // Positions inside the match are linked too, so later repeats can begin there.
            for (std::size_t i = 0; i < bestLength; ++i)
                remember(at + i);
            at += bestLength;
        } else {
            literalOrLength(out, data[at]);
            remember(at);
            ++at;
        }
    }
    literalOrLength(out, 256); // end of block
    return out.finish();
}

} // namespace korvan::pictures
