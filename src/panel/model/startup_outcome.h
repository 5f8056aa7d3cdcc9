// What start-up makes of discovery's result: a window caption, or the one
// message the user gets before the program ends.
#pragma once

#include "serial_port.h"

#include <cstdint>
#include <string>

namespace korvan::panel {

struct StartupOutcome {
    bool windowOpens = false;
    std::string caption; // when the window opens
    std::string message; // when it does not
    std::string details; // what the system said and how to fix it, when that helps
};

// portFailure: why the last open failed, when the result is LinkPortError.
StartupOutcome startupOutcome(int discoveryResult, const std::string& MainPort, std::uint16_t FirmwareVersion,
    const link::PortFailure& portFailure = {});

// The caption of every start-up message and the program's name in the task bar.
inline constexpr const char* ApplicationTitle = "KORVAN SWITCHDESK";
inline constexpr const char* PortOpenErrorMessage = "COM PORT OPEN ERROR!";
inline constexpr const char* NotFoundMessage = "KORVAN NOT FOUND!";

} // namespace korvan::panel
