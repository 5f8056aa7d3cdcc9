/*
 * Runs one command line from words to exit code: runKorvanctl parses the words, runCommand carries
 * out the command, and checkWritten then decides whether the exit code may stand. A usage error
 * ends the run before a Desk is built and prints on the error stream alone, so it skips the output
 * check.
 */
#include "ctl/korvanctl.h"

#include "ctl/help_text.h"

#include <cerrno>
#include <cstring>

namespace korvan::ctl {
namespace {

int runCommand(const Invocation& invocation, Console console, const RegistryFactory& registry)
{
    // Wrapped in a lambda so that help and version return without building a Desk; without a given
    // wait, the Desk gets BusyPortPatience.
    const auto desk
        = [&] { return Desk(registry, console, invocation.json, invocation.wait.value_or(link::BusyPortPatience)); };
    switch (invocation.command) {
    case Command::Help:
        console.out << helpText();
        return ExitSuccess;
    case Command::Version:
        console.out << versionText();
        return ExitSuccess;
    case Command::List:
        return desk().list(invocation.probe);
    case Command::Status:
    case Command::Switch:
        break;
    }
    // A selector wins over a port when both are set; with neither, the adapter is searched for.
    const core::AdapterTarget target = invocation.adapter ? core::AdapterTarget::bySelector(*invocation.adapter)
        : invocation.port                                 ? core::AdapterTarget::onPort(*invocation.port)
                                                          : core::AdapterTarget::search();
    if (invocation.command == Command::Status)
        return desk().status(target);
    return desk().change(target, invocation.change);
}

// A report that never reached its reader (a full disk, a closed file) must
// not pass for success. The switch it reports has happened all the same,
// and the message says so, since a script may otherwise try it again.
int checkWritten(int exit, const Invocation& invocation, Console console)
{
    // Cleared first, since a failed flush need not set errno and a stale value would then be
    // printed as the cause.
    errno = 0;
    if (console.out.flush())
        return exit;
    const int error = errno;
    console.err << "korvanctl: cannot write the output";
    if (error != 0)
        console.err << ": " << std::strerror(error);
    if (invocation.command == Command::Switch && exit == ExitSuccess)
        console.err << "; the adapter's lines were switched all the same ('korvanctl status' shows them)";
    console.err << '\n';
    // Replaces whatever exit code the command gave, a failing one included.
    return ExitOutputLost;
}

} // namespace

int runKorvanctl(std::span<const std::string_view> words, Console console, const RegistryFactory& registry)
{
    const auto parsed = parseCommandLine(words);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        console.err << "korvanctl: " << error->message << "\nTry 'korvanctl --help'.\n";
        return ExitUsage;
    }
    const Invocation& invocation = std::get<Invocation>(parsed);
    return checkWritten(runCommand(invocation, console, registry), invocation, console);
}

} // namespace korvan::ctl
