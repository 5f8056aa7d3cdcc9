// The walks over fuzzed device records (see fuzzed_registry.h): section 0 is
// a device-name list as Windows would return it, section 1 the "PortName"
// values. Promises: reading the list reads nothing outside it and gives at
// most one record per name; the candidates are the bridge adapters' ports in
// list order, then at most one hub adapter; discovery probes exactly those
// candidates, in the same order, when none of them answers; no probe names a
// port the registry did not give.
#include "link/adapter_link.h"
#include "discovery/discovery.h"
#include "discovery/registry/windows_device_names.h"
#include "fuzz_input.h"
#include "fuzzed_registry.h"

#include <algorithm>

using korvan::fuzz::require;
namespace discovery = korvan::discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const korvan::fuzz::Sections input(data, size);
    const korvan::fuzz::FuzzedRegistry registry(input.section(0), input.items(1));

    const auto devices = registry.devices();
    require(devices.size() <= discovery::windows::splitDeviceNames(registry.list()).size(),
            "at most one record per name");
    const auto candidates = discovery::findCandidates(registry);
    const auto bridges = std::count_if(devices.begin(), devices.end(), discovery::isBridgePort);
    const auto listedBridges = std::count_if(candidates.begin(), candidates.end(), [](const discovery::Candidate& c) {
        return c.variant == discovery::Variant::Bridge;
    });
    require(listedBridges == bridges, "every bridge adapter of the list is a candidate");
    require(candidates.size() - static_cast<std::size_t>(listedBridges) <= 1, "at most one hub adapter");
    require(std::is_partitioned(candidates.begin(), candidates.end(),
                                [](const discovery::Candidate& c) { return c.variant == discovery::Variant::Bridge; }),
            "bridge adapters come before the hub adapter");

    std::vector<std::string> probed;
    const auto found = discovery::discoverAdapter(registry, [&](const std::string& port) {
        require(port.empty() || port.starts_with(korvan::fuzz::NowhereFolder), "a probe names a port of the registry");
        probed.push_back(port);
        return korvan::link::ResultCode::LinkNoAnswer;
    });
    require(probed.size() == candidates.size(), "discovery probes every candidate");
    for (std::size_t i = 0; i < probed.size(); ++i)
        require(probed[i] == candidates[i].port, "discovery probes the candidates in their order");
    require(
        found.result
            == (probed.empty() ? korvan::link::ResultCode::AdapterNotFound : korvan::link::ResultCode::LinkNoAnswer),
        "the result is the last probe's");
    return 0;
}
