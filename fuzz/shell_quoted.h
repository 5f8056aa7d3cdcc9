// Reads back a name as korvanctl prints it in text: as it is, or quoted as
// $'...' with the escapes printableName writes. nullopt for anything a
// shell would not read back the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvan::fuzz {

inline std::optional<std::string> readShellQuoted(std::string_view text)
{
    if (!text.starts_with("$'"))
        return text.find_first_of("'\\") == std::string_view::npos ? std::optional(std::string(text)) : std::nullopt;
    if (text.size() < 3 || !text.ends_with('\''))
        return std::nullopt;
    text = text.substr(2, text.size() - 3);
    std::string name;
    constexpr std::string_view named = "abtnvfr'\\";
    constexpr std::string_view meaning = "\a\b\t\n\v\f\r'\\";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'')
            return std::nullopt; // an unescaped quote would end the word early
        if (text[i] != '\\') {
            name += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        if (const auto at = named.find(text[i]); at != std::string_view::npos) {
            name += meaning[at];
            continue;
        }
        // Three octal digits, the first at most 3: one byte.
        if (text.size() - i < 3 || text[i] > '3')
            return std::nullopt;
        int value = 0;
        for (const char digit : text.substr(i, 3)) {
            if (digit < '0' || digit > '7')
                return std::nullopt;
            value = value * 8 + (digit - '0');
        }
        i += 2;
        name += static_cast<char>(value);
    }
    return name;
}

} // namespace korvan::fuzz
