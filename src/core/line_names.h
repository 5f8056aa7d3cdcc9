// The words by which people and scripts name a line, for every front end
// that takes line names: korvanctl's arguments, the service's requests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvan::core {

// A line by its name, an alias or its bit number (0 for the lowest bit), as
// its bit. Letter case does not count.
[[nodiscard]] std::optional<std::uint8_t> lineBitByName(std::string_view word);

// Other words for a line, as the pictures print it.
struct LineAlias {
    std::string_view alias;
    std::string_view name; // the line's own name
};
std::span<const LineAlias> lineAliases();

// The names of the lines among bits, then "bit N" for any bit without a line,
// separated by ", ": how every front end names the lines of a mask in words.
std::string namesOfBits(std::uint8_t bits);

} // namespace korvan::core
