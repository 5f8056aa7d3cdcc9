/*
 * Turns a selector's text into a key and a value, then filters discovery's candidates by them.
 * parseAdapterSelector does the first step, and matchingCandidates applies selects to each
 * candidate, leaving the caller to judge how many remain.
 */
#include "discovery/adapter_selector.h"

#include <array>
#include <filesystem>

namespace korvan::discovery {
namespace {

struct Prefix {
    std::string_view word;
    AdapterSelector::Key key;
};

constexpr std::array<Prefix, 3> prefixes { {
    { "serial:", AdapterSelector::Key::Serial },
    { "usb:", AdapterSelector::Key::Location },
    { "port:", AdapterSelector::Key::Port },
} };

bool samePort(const std::string& given, const std::string& listed)
{
    if (listed.empty())
        return false;
    if (given == listed)
        return true;
    // The error_code overload reports a path that cannot be examined without throwing; such a pair
    // counts as no match.
    std::error_code ec;
    return std::filesystem::equivalent(given, listed, ec) && !ec;
}

} // namespace

std::optional<AdapterSelector> parseAdapterSelector(std::string_view text)
{
    // Starts as a bare port, which stands if no prefix fits: "COM5" stays a port, while
    // "usb:1-2.3" becomes Location with value "1-2.3" and text unchanged.
    AdapterSelector selector { AdapterSelector::Key::Port, std::string(text), std::string(text) };
    for (const Prefix& prefix : prefixes) {
        if (text.starts_with(prefix.word)) {
            selector.key = prefix.key;
            selector.value = std::string(text.substr(prefix.word.size()));
            break;
        }
    }
    if (selector.value.empty())
        return std::nullopt;
    return selector;
}

bool selects(const AdapterSelector& selector, const Candidate& candidate)
{
    switch (selector.key) {
    case AdapterSelector::Key::Serial:
        // An unknown serial is empty and must not match, even against an empty value.
        return !candidate.serial.empty() && candidate.serial == selector.value;
    case AdapterSelector::Key::Location:
        return !candidate.location.empty() && candidate.location == selector.value;
    case AdapterSelector::Key::Port:
        return samePort(selector.value, candidate.port);
    }
    return false;
}

std::vector<Candidate> matchingCandidates(const DeviceRegistry& registry, const AdapterSelector& selector)
{
    std::vector<Candidate> matches = findCandidates(registry);
    std::erase_if(matches, [&](const Candidate& candidate) { return !selects(selector, candidate); });
    return matches;
}

} // namespace korvan::discovery
