/*
 * Turns the user's port and adapter choices into a discovery step that the caller runs later with
 * a link, and works out where a centred window frame goes.
 */
#include "panel/model/panel_startup.h"

#include "core/adapter_choice.h"
#include "discovery/device_registry.h"

namespace korvan::panel {

DiscoveryStep discoveryStep(const std::string& port, const std::optional<std::string>& adapter)
{
    // A given adapter outranks port. Text that does not parse still yields a step, so the failure
    // arrives as an ordinary Identification when that step runs.
    if (adapter && !discovery::parseAdapterSelector(*adapter))
        return [text = *adapter](link::AdapterLink&) { return core::notASelector(text); };
    const core::AdapterTarget target = adapter
        ? core::AdapterTarget::bySelector(*discovery::parseAdapterSelector(*adapter))
        : port.empty() ? core::AdapterTarget::search()
                       : core::AdapterTarget::onPort(port);
    return [target](link::AdapterLink& link) {
        return core::identifyTarget(target, discovery::makeSystemDeviceRegistry, link);
    };
}

Rect centredIn(const Rect& workArea, int width, int height)
{
    return { workArea.left + (workArea.width - width) / 2, workArea.top + (workArea.height - height) / 2, width,
             height };
}

} // namespace korvan::panel
