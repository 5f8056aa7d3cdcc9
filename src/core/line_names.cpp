#include "core/line_names.h"

#include "core/adapter_lines.h"
#include "core/ascii_case.h"

#include <algorithm>
#include <bit>
#include <array>

namespace korvan::core {

namespace {

// The pictures print the K-line as "K-LINE TX"; a shell word has no blank, so
// it is typed with a hyphen or without its "TX". The other lines' printed
// names ("DDL-TX", "PIN1") are their own names in capitals.
constexpr std::array<LineAlias, 3> aliasTable { {
    { "k-line", "kline" },
    { "k-line-tx", "kline" },
    { "kline-tx", "kline" },
} };

bool sameWord(std::string_view a, std::string_view b) { return equalIgnoringCase(a, b); }

} // namespace

std::span<const LineAlias> lineAliases() { return aliasTable; }

std::optional<std::uint8_t> lineBitByName(std::string_view word)
{
    for (const LineAlias& alias : aliasTable) {
        if (sameWord(word, alias.alias))
            word = alias.name;
    }
    for (const AdapterLine& line : AdapterLines) {
        if (sameWord(word, line.name))
            return line.bit;
    }
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '7') {
        const auto bit = static_cast<std::uint8_t>(1u << (word[0] - '0'));
        const bool isLine = std::any_of(AdapterLines.begin(), AdapterLines.end(),
                                        [bit](const AdapterLine& line) { return line.bit == bit; });
        if (isLine)
            return bit;
    }
    return std::nullopt;
}

std::string namesOfBits(std::uint8_t bits)
{
    std::string names;
    const auto add = [&names](std::string_view name) { names += (names.empty() ? "" : ", ") + std::string(name); };
    for (const AdapterLine& line : AdapterLines) {
        if (bits & line.bit) {
            add(line.name);
            bits &= static_cast<std::uint8_t>(~line.bit);
        }
    }
    for (; bits; bits &= static_cast<std::uint8_t>(bits - 1))
        add("bit " + std::to_string(std::countr_zero(bits)));
    return names;
}

} // namespace korvan::core
