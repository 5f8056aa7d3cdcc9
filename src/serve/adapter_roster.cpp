#include "serve/adapter_roster.h"

#include "core/adapter_choice.h"

#include <algorithm>
#include <set>

namespace korvan::serve {

namespace {

bool isIdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
        || c == '-';
}

std::string idWord(std::string_view prefix, std::string_view value)
{
    std::string id(prefix);
    for (const char c : value)
        id += isIdCharacter(c) ? c : '_';
    return id;
}

// The last part of a port's path: "ttyUSB0" for /dev/ttyUSB0, "COM3" for COM3 or \\.\COM3.
std::string_view portWord(std::string_view port)
{
    const auto slash = port.find_last_of("/\\");
    return slash == std::string_view::npos ? port : port.substr(slash + 1);
}

ServedAdapter servedCandidate(const discovery::Candidate& candidate, std::string id)
{
    return { std::move(id), candidate.variant, candidate.port, candidate.serial, candidate.location, {}, {} };
}

// Two adapters whose identity reduces to one id are told apart by their order.
void makeIdsUnique(std::vector<ServedAdapter>& adapters)
{
    std::set<std::string> taken;
    for (ServedAdapter& adapter : adapters) {
        std::string id = adapter.id;
        for (int copy = 2; taken.contains(id); ++copy)
            id = adapter.id + "~" + std::to_string(copy);
        adapter.id = id;
        taken.insert(std::move(id));
    }
}

} // namespace

std::string adapterIdOf(const discovery::Candidate& candidate)
{
    if (!candidate.serial.empty())
        return idWord("serial-", candidate.serial);
    if (!candidate.location.empty())
        return idWord("usb-", candidate.location);
    return idWord("port-", portWord(candidate.port));
}

std::string adapterIdOf(const discovery::AdapterSelector& selector)
{
    switch (selector.key) {
    case discovery::AdapterSelector::Key::Serial:
        return idWord("serial-", selector.value);
    case discovery::AdapterSelector::Key::Location:
        return idWord("usb-", selector.value);
    case discovery::AdapterSelector::Key::Port:
        break;
    }
    return idWord("port-", portWord(selector.value));
}

AdapterRoster::AdapterRoster(std::vector<discovery::AdapterSelector> selectors, RegistryFactory registry)
    : selectors_(std::move(selectors))
    , registry_(std::move(registry))
{
}

std::vector<ServedAdapter> AdapterRoster::list() const
{
    const auto registry = registry_();
    std::vector<ServedAdapter> adapters;
    if (selectors_.empty()) {
        for (const discovery::Candidate& candidate : discovery::findCandidates(*registry)) {
            // A device the system names no port for cannot be switched.
            if (!candidate.port.empty())
                adapters.push_back(servedCandidate(candidate, adapterIdOf(candidate)));
        }
    } else {
        // The devices are walked once and that one walk serves all selectors: it is most of what a request costs.
        const std::vector<discovery::Candidate> candidates = discovery::findCandidates(*registry);
        for (const discovery::AdapterSelector& selector : selectors_) {
            const core::AdapterChoice choice = core::chooseAmong(candidates, selector);
            ServedAdapter served;
            if (choice.port) {
                served = servedCandidate(candidates[choice.index], adapterIdOf(selector));
            } else if (choice.matches == 0 && selector.key == discovery::AdapterSelector::Key::Port) {
                // A port no device list names (a simulated adapter, say) is
                // served as the user named it, as korvanctl --port probes it.
                served.id = adapterIdOf(selector);
                served.port = selector.value;
            } else {
                served.id = adapterIdOf(selector);
                served.problem = choice.problem;
            }
            served.selector = selector.text;
            adapters.push_back(std::move(served));
        }
    }
    makeIdsUnique(adapters);
    return adapters;
}

std::optional<ServedAdapter> AdapterRoster::find(std::string_view id) const
{
    auto adapters = list();
    const auto found = std::find_if(adapters.begin(), adapters.end(), [&](const auto& a) { return a.id == id; });
    if (found == adapters.end())
        return std::nullopt;
    return std::move(*found);
}

} // namespace korvan::serve
