// Letter case as the desk's words ignore it: line names, korvanctl's words,
// HTTP's header values and schemes. ASCII letters only, whatever the locale
// says, so a word matches alike on every system and a byte of a UTF-8
// character is never taken for a letter.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace korvan::core {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string asciiLowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), asciiLower);
    return lower;
}

constexpr bool sameLetters(char a, char b) { return asciiLower(a) == asciiLower(b); }

constexpr bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameLetters);
}

} // namespace korvan::core
