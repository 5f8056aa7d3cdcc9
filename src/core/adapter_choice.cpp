/*
 * Turns a target into a probe of one port, a search, or an identification that says why nothing
 * was probed. A port or a search goes straight on to identification; a selector is first held
 * against the listed candidates, and a single match then takes the same path as a named port. The
 * registry is made only for a search or a selector, so a port target never calls the maker.
 */
#include "core/adapter_choice.h"

namespace korvan::core {

AdapterChoice chooseAmong(const std::vector<discovery::Candidate>& candidates,
                          const discovery::AdapterSelector& selector)
{
    // Holds places in candidates, not copies, so the index handed back is valid only for that same
    // list.
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (discovery::selects(selector, candidates[i]))
            matches.push_back(i);
    }
    AdapterChoice choice;
    choice.matches = matches.size();
    if (matches.size() == 1) {
        choice.index = matches.front();
        choice.port = candidates[choice.index].port;
    } else if (matches.empty()) {
        choice.problem = "no adapter matches " + selector.text;
    } else {
        choice.problem = selector.text + " matches " + std::to_string(matches.size()) + " adapters:";
        for (const std::size_t match : matches) {
            const std::string& port = candidates[match].port;
            // Two matches, the second without a port name, read "... matches 2 adapters: COM3 (no
            // port)".
            choice.problem += " " + (port.empty() ? std::string("(no port)") : port);
        }
    }
    return choice;
}

Identification notASelector(const std::string& text)
{
    // Only the reason is filled in; the other fields keep their defaults.
    Identification none;
    none.notChosen = "not an adapter selector: " + text;
    return none;
}

Identification identifyTarget(const AdapterTarget& target, const RegistryMaker& registry, link::AdapterLink& link,
                              AfterProbe after)
{
    switch (target.kind) {
    case AdapterTarget::Kind::Port:
        return identifyOnPort(target.port, link, after);
    case AdapterTarget::Kind::Search:
        return identifyBySearch(*registry(), link, after);
    case AdapterTarget::Kind::Selector:
        break;
    }
    // The registry and the candidate list are temporaries that end with this statement. The choice
    // owns its strings, so it outlives them, and the devices are released before the port is
    // probed.
    const AdapterChoice choice = chooseAmong(discovery::findCandidates(*registry()), target.selector);
    // Tests that a port was chosen, not that it has a name: a single match without a port name
    // goes on with "" and ends as a port failure, not as "not chosen".
    if (choice.port)
        return identifyOnPort(*choice.port, link, after);
    Identification identification;
    identification.notChosen = choice.problem;
    identification.matches = choice.matches;
    return identification;
}

} // namespace korvan::core
