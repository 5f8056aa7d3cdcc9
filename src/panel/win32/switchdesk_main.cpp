// Program entry of the Windows switch desk: builds the window invisible, lets
// it find the adapter, and shows it only when start-up succeeded. Without
// arguments the program always discovers the adapter itself; --port names the
// one port to try instead. The exit status is 0 whatever start-up found.
#include "discovery/device_registry.h"
#include "core/adapter_choice.h"
#include "core/identification.h"
#include "panel/win32/program_options.h"
#include "panel/win32/tform1.h"

#include <commctrl.h>
#include <windows.h>

#include <cstdlib>

namespace {

using korvan::link::AdapterLink;

korvan::panel::win32::DiscoveryStep discoveryStep(const std::string& port, const std::string& adapter)
{
    if (!adapter.empty()) {
        return [adapter](AdapterLink& link) {
            const auto registry = korvan::discovery::makeSystemDeviceRegistry();
            // A selector without a value names nothing: not found, with the reason shown.
            if (const auto selector = korvan::discovery::parseAdapterSelector(adapter))
                return korvan::core::identifyBySelector(*registry, *selector, link);
            korvan::core::Identification none;
            none.notChosen = "not an adapter selector: " + adapter;
            return none;
        };
    }
    if (port.empty()) {
        return [](AdapterLink& link) {
            const auto registry = korvan::discovery::makeSystemDeviceRegistry();
            return korvan::core::identifyBySearch(*registry, link);
        };
    }
    return [port](AdapterLink& link) { return korvan::core::identifyOnPort(port, link); };
}

// The dialog keyboard handling moves the focus with Tab and Shift+Tab and
// presses the focused button with Space (and sends IDOK for Enter).
void runMessageLoop(HWND window)
{
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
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
    const ProgramOptions options = parseProgramOptions(__argc, __argv);
    if (options.action != ProgramOptions::Action::Run)
        return reportOptions(options);

    INITCOMMONCONTROLSEX controls {};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    TForm1 Form1(instance, discoveryStep(options.port, options.adapter));
    if (!Form1.FormCreate())
        return 0;
    Form1.show(showCommand);
    if (options.exitWhenShown)
        PostMessageA(Form1.handle(), WM_CLOSE, 0, 0);
    runMessageLoop(Form1.handle());
    return 0;
}
