// The command line of switchdesk.exe, read by the windows' one reading
// (panel/model/window_options.h): --port COMx, --adapter SELECTOR, --help
// (also -h, -? and /?), --version, and a hidden --exit-when-shown.
// A windowed program has no console of its own, so help, version and errors
// go to the standard output or error it was given, else to the console of the
// program that started it, else into a message box; in each case as UTF-8
// text shown right, with the same line endings as korvanctl.exe.
#pragma once

#include "panel/model/window_options.h"

#include <span>
#include <string>

namespace korvan::panel::win32 {

using ProgramOptions = WindowOptions;

// The words after the program's name (console/command_words.h), read as
// both windows read them.
ProgramOptions parseProgramOptions(std::span<const std::string> words);

// Prints what a non-Run action asks for; returns the exit status.
int reportOptions(const ProgramOptions& options);

} // namespace korvan::panel::win32
