#include "panel/win32/program_options.h"

#include "console/console_text_win.h"
#include "core/startup_decision.h"
#include "korvan_version.h"
#include "text/wide_text.h"

#include <windows.h>

#include <string_view>

namespace korvan::panel::win32 {
namespace {

constexpr std::string_view PortPrefix = "--port=";
constexpr std::string_view AdapterPrefix = "--adapter=";

const char* const HelpText = "Usage: switchdesk.exe [options]\n"
                             "Connects and disconnects the lines of a KORVAN adapter.\n"
                             "\n"
                             "Options:\n"
                             "  -h, --help, /?     Displays help on commandline options.\n"
                             "  -v, --version      Displays version information.\n"
                             "  --port <device>    Try only this serial port (for example COM5) instead of\n"
                             "                     looking for the adapter.\n"
                             "  --adapter <selector>  Take the one adapter found that the selector names:\n"
                             "                     serial:NUMBER, usb:PLACE or its port (COM5).\n";

void report(DWORD standardHandle, const std::string& text)
{
    if (console::writeText(GetStdHandle(standardHandle), text))
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            const bool written = console::writeText(console, text);
            CloseHandle(console);
            if (written)
                return;
        }
    }
    MessageBoxW(nullptr, text::wideText(text).c_str(), text::wideText(core::ApplicationTitle).c_str(), MB_OK);
}

} // namespace

ProgramOptions parseProgramOptions(std::span<const std::string> words)
{
    ProgramOptions options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view argument = words[i];
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "/?") {
            options.action = ProgramOptions::Action::Help;
            return options;
        }
        if (argument == "-v" || argument == "--version") {
            options.action = ProgramOptions::Action::Version;
            return options;
        }
        if (argument == "--exit-when-shown") {
            options.exitWhenShown = true;
        } else if (argument == "--port" && i + 1 < words.size()) {
            options.port = words[++i];
        } else if (argument.starts_with(PortPrefix) && argument.size() > PortPrefix.size()) {
            options.port = std::string(argument.substr(PortPrefix.size()));
        } else if (argument == "--adapter" && i + 1 < words.size()) {
            options.adapter = words[++i];
        } else if (argument.starts_with(AdapterPrefix) && argument.size() > AdapterPrefix.size()) {
            options.adapter = std::string(argument.substr(AdapterPrefix.size()));
        } else {
            options.action = ProgramOptions::Action::Error;
            if (argument == "--port" || argument == "--adapter")
                options.error = "Missing value after '" + std::string(argument) + "'.";
            else if (argument == PortPrefix)
                options.error = "Missing value after '--port=': name a port, for example --port=COM5.";
            else
                options.error = "Unknown option '" + std::string(argument) + "'.";
            return options;
        }
    }
    if (!options.adapter.empty() && !options.port.empty()) {
        options.action = ProgramOptions::Action::Error;
        options.error = "--adapter and --port both name the adapter; give one.";
    }
    return options;
}

int reportOptions(const ProgramOptions& options)
{
    switch (options.action) {
    case ProgramOptions::Action::Help:
        report(STD_OUTPUT_HANDLE, HelpText);
        return 0;
    case ProgramOptions::Action::Version:
        report(STD_OUTPUT_HANDLE, std::string("korvan-switchdesk ") + KORVAN_VERSION + "\n");
        return 0;
    case ProgramOptions::Action::Error:
        report(STD_ERROR_HANDLE, options.error + "\n");
        return 1;
    case ProgramOptions::Action::Run:
        break;
    }
    return 0;
}

} // namespace korvan::panel::win32
