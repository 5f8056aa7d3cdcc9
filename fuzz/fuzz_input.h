// How the fuzz targets read their input, and how they fail.
//
// An input is cut into sections at each "\xff\xff" and a section into items
// at each remaining "\xff", so a seed is easy to write by hand and the fuzzer
// can still put every other byte, NUL included, into a name. A broken promise
// aborts with the promise named, which libFuzzer and the corpus replay both
// report as a failing input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::fuzz {

inline void require(bool kept, const char* promise)
{
    if (!kept) {
        std::fprintf(stderr, "broken: %s\n", promise);
        std::abort();
    }
}

inline std::vector<std::string_view> splitAt(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + separator.size());
    }
}

struct Sections {
    explicit Sections(const std::uint8_t* data, std::size_t size)
        : parts(splitAt({ reinterpret_cast<const char*>(data), size }, "\xff\xff"))
    {
    }
    std::string_view section(std::size_t n) const { return n < parts.size() ? parts[n] : std::string_view {}; }
    std::vector<std::string_view> items(std::size_t n) const
    {
        return section(n).empty() ? std::vector<std::string_view> {} : splitAt(section(n), "\xff");
    }

    std::vector<std::string_view> parts;
};

} // namespace korvan::fuzz
