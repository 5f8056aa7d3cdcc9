#include "core/number_word.h"

#include <charconv>

namespace korvan::core {

std::optional<std::uint32_t> parseNumberWord(std::string_view word, std::uint32_t max)
{
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    // from_chars takes no sign, prefix or space of its own, so these checks are the only ones needed.
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    if (word.empty() || error != std::errc {} || end != word.data() + word.size() || value > max)
        return std::nullopt;
    return value;
}

std::string hexDigits(std::uint32_t value, int digits, HexCase letters)
{
    const char* alphabet = letters == HexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string text;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += alphabet[(value >> shift) & 0xF];
    return text;
}

} // namespace korvan::core
