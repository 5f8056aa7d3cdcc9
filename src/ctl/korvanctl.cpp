#include "ctl/korvanctl.h"

#include "ctl/help_text.h"

namespace korvan::ctl {

int runKorvanctl(std::span<const std::string_view> words, Console console, const RegistryFactory& registry)
{
    const auto parsed = parseCommandLine(words);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        console.err << "korvanctl: " << error->message << "\nTry 'korvanctl --help'.\n";
        return ExitUsage;
    }
    const Invocation& invocation = std::get<Invocation>(parsed);
    switch (invocation.command) {
    case Command::Help:
        console.out << helpText();
        return ExitSuccess;
    case Command::Version:
        console.out << versionText();
        return ExitSuccess;
    case Command::List:
        return Desk(registry, console, invocation.json).list(invocation.probe);
    case Command::Status:
        return Desk(registry, console, invocation.json).status(invocation.port);
    case Command::Switch:
        return Desk(registry, console, invocation.json).change(invocation.port, invocation.change);
    }
    return ExitUsage;
}

} // namespace korvan::ctl
