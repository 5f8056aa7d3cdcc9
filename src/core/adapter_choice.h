// Identifying the one adapter a selector names, for every front end.
//
// The selector is matched against the candidates discovery lists, without
// probing any; only a selector that matches exactly one leads to a probe of
// that candidate's port. Otherwise the identification ends as "not found",
// with the reason (no match, or the ports of the several matches) in
// notChosen, and the matches counted so a front end can tell the two apart.
#pragma once

#include "core/identification.h"
#include "discovery/adapter_selector.h"

#include <cstddef>
#include <optional>
#include <string>

namespace korvan::core {

struct AdapterChoice {
    std::optional<std::string> port; // when exactly one candidate matched
    std::size_t matches = 0;
    std::string problem; // when none or several matched, one line naming them
};

AdapterChoice chooseAdapter(const discovery::DeviceRegistry& registry, const discovery::AdapterSelector& selector);

Identification identifyBySelector(const discovery::DeviceRegistry& registry, const discovery::AdapterSelector& selector,
                                  link::AdapterLink& link, AfterProbe after = AfterProbe::Close);

} // namespace korvan::core
