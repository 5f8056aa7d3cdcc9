#include "core/adapter_choice.h"

namespace korvan::core {

AdapterChoice chooseAdapter(const discovery::DeviceRegistry& registry, const discovery::AdapterSelector& selector)
{
    const auto matches = discovery::matchingCandidates(registry, selector);
    AdapterChoice choice;
    choice.matches = matches.size();
    if (matches.size() == 1) {
        choice.port = matches.front().port;
    } else if (matches.empty()) {
        choice.problem = "no adapter matches " + selector.text;
    } else {
        choice.problem = selector.text + " matches " + std::to_string(matches.size()) + " adapters:";
        for (const auto& match : matches)
            choice.problem += " " + (match.port.empty() ? std::string("(no port)") : match.port);
    }
    return choice;
}

Identification identifyBySelector(const discovery::DeviceRegistry& registry, const discovery::AdapterSelector& selector,
                                  link::AdapterLink& link, AfterProbe after)
{
    const AdapterChoice choice = chooseAdapter(registry, selector);
    if (choice.port)
        return identifyOnPort(*choice.port, link, after);
    Identification identification;
    identification.notChosen = choice.problem;
    return identification;
}

} // namespace korvan::core
