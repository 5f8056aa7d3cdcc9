// korvanctl as a function: words in, text out, exit code back.
//
// The whole command line is checked before anything else happens; only a
// command that needs the adapter creates the link, and only one that walks
// the system's devices asks for the device registry. Tests run it in-process
// with their own streams and registry.
#pragma once

#include "ctl/desk_commands.h"

#include <span>
#include <string_view>

namespace korvan::ctl {

[[nodiscard]] int runKorvanctl(std::span<const std::string_view> words, Console console,
                               const RegistryFactory& registry);

} // namespace korvan::ctl
