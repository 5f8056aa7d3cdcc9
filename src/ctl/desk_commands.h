// The commands of korvanctl, each one run of the adapter link.
//
// Every command that needs the adapter first identifies it exactly as the
// window's start-up does: discovery over the system's devices, or one probe
// of the port given. Identification ends with a status read, so a switch
// keeps that port open and builds its mask from the state the adapter has
// just reported, writes it in one frame, reads the state back and closes:
// one open, and no gap in which another program's change could be undone.
// What is printed is what the adapter said afterwards. Each failure ends the
// command with its exit code and the core's reason on stderr; data goes to
// stdout only on success. A port that another program holds is waited for
// as long as the caller allows, by the link's one rule; every port name on
// stderr is quoted as on stdout.
#pragma once

#include "link/adapter_link.h"
#include "ctl/command_line.h"
#include "discovery/adapter_selector.h"
#include "discovery/device_registry.h"
#include "core/adapter_choice.h"
#include "core/identification.h"
#include "ctl/exit_codes.h"
#include "ctl/report_format.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace korvan::ctl {

struct Console {
    std::ostream& out;
    std::ostream& err;
};

// Called only by commands that walk the system's devices.
using RegistryFactory = core::RegistryMaker;

class Desk {
public:
    // busyPatience: how long to wait for a port another program holds.
    Desk(RegistryFactory registry, Console console, bool json,
         std::chrono::milliseconds busyPatience = link::BusyPortPatience);

    [[nodiscard]] ExitCode list(bool probeEach);
    [[nodiscard]] ExitCode status(const core::AdapterTarget& target);
    [[nodiscard]] ExitCode change(const core::AdapterTarget& target, const SwitchRequest& request);

private:
    // ExitSuccess for an adapter with a line state; else says why on stderr:
    // a selector that matches no adapter (ExitNotFound) or several
    // (ExitUsage) is answered before any port is opened.
    ExitCode judge(const core::Identification& identified);
    ProbeOutcome probeOutcome(const core::Identification& identified);

    RegistryFactory registry_;
    Console console_;
    bool json_;
    link::AdapterLink link_;
};

} // namespace korvan::ctl
