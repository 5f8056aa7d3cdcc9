#include "startup_outcome.h"

#include "adapter_link.h"
#include "pin_lines.h"

namespace korvan::panel {

StartupOutcome startupOutcome(int discoveryResult, const std::string& MainPort, std::uint16_t FirmwareVersion)
{
    switch (discoveryResult) {
    case link::LinkOk:
        return { true, std::string(modelCaption(FirmwareVersion)), {} };
    case link::LinkPortError:
        return { false, {}, PortOpenErrorMessage };
    case link::LinkNoAnswer:
        return { false, {}, "KORVAN NOT FOUND ON " + MainPort + "!" };
    default:
        return { false, {}, NotFoundMessage };
    }
}

} // namespace korvan::panel
