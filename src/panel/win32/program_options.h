// The command line of switchdesk.exe: --port COMx, --adapter SELECTOR, --help
// (also -h, -? and /?), --version, and a hidden --exit-when-shown for start-up measurements.
// A windowed program has no console of its own, so help, version and errors
// go to the standard output or error it was given, else to the console of the
// program that started it, else into a message box; in each case as UTF-8
// text shown right, with the same line endings as korvanctl.exe.
#pragma once

#include <span>
#include <string>

namespace korvan::panel::win32 {

struct ProgramOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string port;
    std::string adapter; // a selector, read by the discovery step
    bool exitWhenShown = false;
    std::string error;
};

// The words after the program's name (console/command_words.h).
ProgramOptions parseProgramOptions(std::span<const std::string> words);

// Prints what a non-Run action asks for; returns the exit status.
int reportOptions(const ProgramOptions& options);

} // namespace korvan::panel::win32
