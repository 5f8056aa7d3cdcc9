// The commands of korvanctl, each one run of the adapter link.
//
// Every command that needs the adapter first identifies it exactly as the
// window's start-up does: discovery over the system's devices, or one probe
// of the port given. Identification ends with a status read, so the line
// state a switch starts from is always the one the adapter just reported. A
// switch then opens the port without identifying, writes the whole new mask
// in one frame, reads the state back and closes; what is printed is what the
// adapter said afterwards. Each failure ends the command with its exit code
// and a line on stderr; data goes to stdout only on success.
#pragma once

#include "adapter_link.h"
#include "command_line.h"
#include "device_registry.h"
#include "exit_codes.h"
#include "report_format.h"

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
using RegistryFactory = std::function<std::unique_ptr<discovery::DeviceRegistry>()>;

class Desk {
public:
    Desk(RegistryFactory registry, Console console, bool json);

    ExitCode list(bool probeEach);
    ExitCode status(const std::optional<std::string>& port);
    ExitCode change(const std::optional<std::string>& port, const SwitchRequest& request);

private:
    struct Identified {
        ExitCode exit = ExitSuccess;
        std::string port;
        std::uint8_t mask = 0;
    };

    Identified identify(const std::optional<std::string>& port);
    ExitCode portFailed(const std::string& port);
    ProbeOutcome probe(const std::string& port);

    RegistryFactory registry_;
    Console console_;
    bool json_;
    link::AdapterLink link_;
};

} // namespace korvan::ctl
