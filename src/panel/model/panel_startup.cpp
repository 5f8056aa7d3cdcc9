#include "panel/model/panel_startup.h"

#include "core/adapter_choice.h"
#include "discovery/device_registry.h"

namespace korvan::panel {

DiscoveryStep discoveryStep(const std::string& port, const std::optional<std::string>& adapter)
{
    if (adapter) {
        return [adapter = *adapter](link::AdapterLink& link) {
            const auto registry = discovery::makeSystemDeviceRegistry();
            if (const auto selector = discovery::parseAdapterSelector(adapter))
                return core::identifyBySelector(*registry, *selector, link);
            core::Identification none;
            none.notChosen = "not an adapter selector: " + adapter;
            return none;
        };
    }
    if (port.empty()) {
        return [](link::AdapterLink& link) {
            const auto registry = discovery::makeSystemDeviceRegistry();
            return core::identifyBySearch(*registry, link);
        };
    }
    return [port](link::AdapterLink& link) { return core::identifyOnPort(port, link); };
}

Rect centredIn(const Rect& workArea, int width, int height)
{
    return { workArea.left + (workArea.width - width) / 2, workArea.top + (workArea.height - height) / 2, width,
             height };
}

} // namespace korvan::panel
