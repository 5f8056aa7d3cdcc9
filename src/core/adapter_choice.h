// Which adapter a front end means, dispatched once for every front end.
//
// A front end names its adapter in one of three ways: not at all (the device
// walks find it), by one port (probed whether or not a device list names
// it), or by a selector. A selector is matched against the candidates
// discovery lists, without probing any; only a selector that matches exactly
// one leads to a probe of that candidate's port. Otherwise the identification
// ends as "not found", with the reason (no match, or the ports of the several
// matches) in notChosen and the matches counted, so a front end can tell the
// two apart.
#pragma once

#include "core/identification.h"
#include "discovery/adapter_selector.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvan::core {

struct AdapterTarget {
    enum class Kind { Search, Port, Selector };
    Kind kind = Kind::Search;
    std::string port;                       // Port
    discovery::AdapterSelector selector {}; // Selector

    static AdapterTarget search() { return {}; }
    static AdapterTarget onPort(std::string port) { return { Kind::Port, std::move(port), {} }; }
    static AdapterTarget bySelector(discovery::AdapterSelector selector)
    {
        return { Kind::Selector, {}, std::move(selector) };
    }
};

// The system's devices, asked for only by a target that walks them.
using RegistryMaker = std::function<std::unique_ptr<discovery::DeviceRegistry>()>;

[[nodiscard]] Identification identifyTarget(const AdapterTarget& target, const RegistryMaker& registry,
                                            link::AdapterLink& link, AfterProbe after = AfterProbe::Close);

// An identification that never probed: what a selector text that is no
// selector comes to.
[[nodiscard]] Identification notASelector(const std::string& text);

struct AdapterChoice {
    std::optional<std::string> port; // when exactly one candidate matched
    std::size_t index = 0;           // then: its place among the candidates
    std::size_t matches = 0;
    std::string problem; // when none or several matched, one line naming them
};

// The selector's choice among candidates already listed.
AdapterChoice chooseAmong(const std::vector<discovery::Candidate>& candidates,
                          const discovery::AdapterSelector& selector);

} // namespace korvan::core
