// The command line of both windows, one rule for each: --port DEVICE,
// --adapter SELECTOR, --help (also -h, -? and /?), --version (also -v), and a
// hidden --exit-when-shown for start-up measurements. CLI11 reads the words,
// so --name value and --name=value are taken alike and the help's columns
// line up; the decisions that are the desk's own (an empty port names none,
// a port and a selector together name the adapter twice) are made here.
// Each window only prints what this decides, in its own way.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvan::panel {

struct WindowOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string port;
    std::string adapter; // a selector as typed, read by the discovery step
    bool exitWhenShown = false;
    std::string help;  // for Help: the text to print
    std::string error; // for Error: one sentence
};

// How a window names itself and a port in its help: "switchdesk", "COM5".
struct WindowWords {
    std::string_view program;
    std::string_view examplePort;
};

// The words after the program's name, as UTF-8 (console/command_words.h).
WindowOptions parseWindowOptions(std::span<const std::string> words, const WindowWords& names);

} // namespace korvan::panel
