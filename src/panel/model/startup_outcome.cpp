#include "startup_outcome.h"

#include "adapter_link.h"
#include "pin_lines.h"
#include "port_access_hint.h"

namespace korvan::panel {

StartupOutcome startupOutcome(int discoveryResult, const std::string& MainPort, std::uint16_t FirmwareVersion,
    const link::PortFailure& portFailure)
{
    switch (discoveryResult) {
    case link::LinkOk:
        return { true, std::string(modelCaption(FirmwareVersion)), {}, {} };
    case link::LinkPortError:
        // The message names no port; a refusal the user can mend gets its
        // fix beside it.
        if (portFailure.error == link::PortError::PermissionDenied)
            return { false, {}, PortOpenErrorMessage, portFailure.systemText + "\n\n" + link::portAccessHint(MainPort) };
        return { false, {}, PortOpenErrorMessage, {} };
    case link::LinkNoAnswer:
        return { false, {}, "KORVAN NOT FOUND ON " + MainPort + "!", {} };
    default:
        return { false, {}, NotFoundMessage, {} };
    }
}

} // namespace korvan::panel
