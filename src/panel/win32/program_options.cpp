/*
 * Reads the command line through the shared option parser and carries out the actions that only
 * print. A caller checks the action first: Run means open the window, while for the others
 * reportOptions prints a text and gives the exit status.
 */
#include "panel/win32/program_options.h"

#include "console/console_text_win.h"
#include "core/startup_decision.h"
#include "korvan_version.h"
#include "text/wide_text.h"

#include <windows.h>

namespace korvan::panel::win32 {
namespace {

void report(DWORD standardHandle, const std::string& text)
{
    if (console::writeText(GetStdHandle(standardHandle), text))
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // CONOUT$ opens the console just attached, whatever the standard handles point to. This
        // handle is opened here, so it is closed here, unlike the one from GetStdHandle.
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
    return parseWindowOptions(words, { "switchdesk.exe", "COM5" });
}

int reportOptions(const ProgramOptions& options)
{
    switch (options.action) {
    case ProgramOptions::Action::Help:
        report(STD_OUTPUT_HANDLE, options.help);
        return 0;
    case ProgramOptions::Action::Version:
        report(STD_OUTPUT_HANDLE, std::string("korvan-switchdesk ") + KORVAN_VERSION + "\n");
        return 0;
    case ProgramOptions::Action::Error:
        report(STD_ERROR_HANDLE, options.error + "\n");
        return 1;
    // Run prints nothing and leaves the switch for the final 0.
    case ProgramOptions::Action::Run:
        break;
    }
    return 0;
}

} // namespace korvan::panel::win32
