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
    case Command::Switch:
        break;
    }
    Desk desk(registry, console, invocation.json);
    std::optional<std::string> port = invocation.port;
    if (invocation.adapter) {
        port.emplace();
        if (const ExitCode exit = desk.choose(*invocation.adapter, *port); exit != ExitSuccess)
            return exit;
    }
    if (invocation.command == Command::Status)
        return desk.status(port);
    return desk.change(port, invocation.change);
}

} // namespace korvan::ctl
