// Program entry of the Windows switch desk: builds the window invisible, lets
// it find the adapter, and shows it only when start-up succeeded. Without
// arguments the program always discovers the adapter itself; --port names the
// one port to try instead. The exit status is 0 whatever start-up found.
#include "console/command_words.h"
#include "panel/win32/program_options.h"
#include "panel/win32/tform1.h"

#include <commctrl.h>
#include <windows.h>

#include <cstdlib>
#include <optional>

namespace {

// The window's keys (F5) come first, wherever the focus is; the dialog
// keyboard handling moves the focus with Tab and Shift+Tab and presses the
// focused button with Space (and sends IDOK for Enter).
void runMessageLoop(korvan::panel::win32::TForm1& form)
{
    const HWND window = form.handle();
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (form.translateAccelerator(message))
            continue;
        if (!IsDialogMessageA(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    using namespace korvan::panel::win32;
    const ProgramOptions options = parseProgramOptions(korvan::console::commandWords(__argc, __argv));
    if (options.action != ProgramOptions::Action::Run)
        return reportOptions(options);

    INITCOMMONCONTROLSEX controls {};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    TForm1 Form1(instance,
                 korvan::panel::discoveryStep(options.port,
                                              options.adapter.empty() ? std::nullopt : std::optional(options.adapter)));
    if (!Form1.FormCreate())
        return 0;
    Form1.show(showCommand);
    if (options.exitWhenShown)
        PostMessageA(Form1.handle(), WM_CLOSE, 0, 0);
    runMessageLoop(Form1);
    return 0;
}
