#include "panel/win32/tform1.h"

#include "panel/pictures/line_pictures.h"
#include "panel/model/panel_cells.h"
#include "panel/win32/picture_bitmap.h"

#include <string>

namespace korvan::panel::win32 {
namespace {

constexpr const char* WindowClassName = "TForm1";
constexpr DWORD FrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD FrameExStyle = 0;

// Control identifiers; kept clear of IDOK and IDCANCEL, which the dialog
// keyboard handling sends for Enter and Esc.
constexpr int FirstButtonId = 101;
constexpr int FirstImageId = 201;

void registerWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    WNDCLASSEXA windowClass {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                      GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = WindowClassName;
    RegisterClassExA(&windowClass);
}

GdiObject<HFONT> buttonFontAt(UINT dpi)
{
    return GdiObject<HFONT>(CreateFontA(-scaled(ButtonFontPixels, static_cast<int>(dpi)), 0, 0, 0, FW_BOLD, FALSE,
                                        FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial"));
}

// Input that arrived while an exchange held the thread was aimed at disabled
// buttons; it must not reach them now that they are enabled again.
void dropInputQueuedWhileBusy()
{
    MSG pending;
    while (PeekMessageA(&pending, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&pending, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

} // namespace

TForm1::TForm1(HINSTANCE instance, DiscoveryStep discover)
    : discover_(std::move(discover))
    , panel_(link_, *this)
{
    registerWindowClass(instance, &TForm1::windowProc);
    // Made on the primary monitor, where it will be shown, so that it starts
    // with that monitor's density.
    POINT origin { 0, 0 };
    MONITORINFO monitor {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor);
    CreateWindowExA(FrameExStyle, WindowClassName, std::string(core::DesignCaption).c_str(), FrameStyle,
                    monitor.rcWork.left, monitor.rcWork.top, ClientWidth, ClientHeight, nullptr, nullptr, instance,
                    this);
    if (!hwnd_)
        return; // no window system: handle() tells
    dpi_ = GetDpiForWindow(hwnd_);
    buildControls();
    layOut();
    fitFrameToClient();
}

TForm1::~TForm1()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void TForm1::buildControls()
{
    for (int n = 1; n <= 12; ++n)
        images_[static_cast<std::size_t>(n - 1)].create(hwnd_, FirstImageId + n - 1, imageDescription(n));
    for (int n = 1; n <= 12; ++n) {
        PushButton& button = buttons_[static_cast<std::size_t>(n - 1)];
        button.create(hwnd_, FirstButtonId + n - 1, cellOfButton(n).onButton == n ? "ON" : "OFF");
        accessibleNames_.name(button.handle(), buttonDescription(n));
    }
}

void TForm1::layOut()
{
    const int dpi = static_cast<int>(dpi_);
    buttonFont_ = buttonFontAt(dpi_);
    for (int n = 1; n <= 12; ++n) {
        buttons_[static_cast<std::size_t>(n - 1)].place(buttonRect(n, dpi), buttonFont_.get());
        images_[static_cast<std::size_t>(n - 1)].place(imageRect(n, dpi),
                                                       opaqueBitmap(pictures::renderLinePicture(n, dpi)));
    }
}

void TForm1::fitFrameToClient()
{
    const int dpi = static_cast<int>(dpi_);
    RECT frame { 0, 0, scaled(ClientWidth, dpi), scaled(ClientHeight, dpi) };
    AdjustWindowRectExForDpi(&frame, FrameStyle, FALSE, FrameExStyle, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TForm1::FormCreate()
{
    const core::Identification identified = discover_(link_);
    const core::StartupOutcome outcome = core::startupOutcome(identified);
    if (!outcome.windowOpens) {
        showStartupFailure(outcome);
        return false;
    }
    SetWindowTextA(hwnd_, outcome.caption.c_str());
    panel_.start(identified);
    return true;
}

void TForm1::showStartupFailure(const core::StartupOutcome& outcome)
{
    // The message is the first line; what the system said follows it.
    std::string text = outcome.message;
    if (!outcome.details.empty())
        text += "\n" + outcome.details;
    MessageBoxA(nullptr, text.c_str(), core::ApplicationTitle, MB_OK);
}

void TForm1::ButtonClick(int button) { panel_.click(button); }

void TForm1::show(int showCommand)
{
    RECT frame;
    GetWindowRect(hwnd_, &frame);
    POINT origin { 0, 0 };
    MONITORINFO monitor {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd_, showCommand);
    UpdateWindow(hwnd_);
}

void TForm1::pressButton(int button)
{
    PushButton& pressed = buttons_[static_cast<std::size_t>(button - 1)];
    if (!pressed.enabled())
        return;
    const HCURSOR previousCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ButtonClick(button);
    dropInputQueuedWhileBusy();
    SetCursor(previousCursor);
    // Disabling the focused button took the focus away; a frozen panel leaves
    // it on the window itself, so the keyboard still reaches Alt+F4.
    SetFocus(pressed.enabled() ? pressed.handle() : hwnd_);
}

void TForm1::focusFirstEnabledButton()
{
    for (const PushButton& button : buttons_) {
        if (button.enabled()) {
            SetFocus(button.handle());
            return;
        }
    }
    SetFocus(hwnd_);
}

void TForm1::setButtonEnabled(int button, bool enabled)
{
    buttons_.at(static_cast<std::size_t>(button - 1)).setEnabled(enabled);
}

void TForm1::setImageVisible(int image, bool visible)
{
    images_.at(static_cast<std::size_t>(image - 1)).setVisible(visible);
}

void TForm1::showNow() { RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

LRESULT CALLBACK TForm1::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        form->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!form)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    return form->handleMessage(hwnd, message, wParam, lParam);
}

LRESULT TForm1::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id >= FirstButtonId && id < FirstButtonId + 12 && HIWORD(wParam) == BN_CLICKED) {
            pressButton(id - FirstButtonId + 1);
            return 0;
        }
        // Enter, turned into IDOK by the dialog keyboard handling, presses
        // the focused button.
        if (id == IDOK) {
            const int focused = GetDlgCtrlID(GetFocus()) - FirstButtonId + 1;
            if (focused >= 1 && focused <= 12 && GetParent(GetFocus()) == hwnd_)
                pressButton(focused);
            return 0;
        }
        break;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const int image = static_cast<int>(item.CtlID) - FirstImageId + 1;
        if (image >= 1 && image <= 12) {
            images_[static_cast<std::size_t>(image - 1)].draw(item);
            return TRUE;
        }
        break;
    }
    case WM_ACTIVATE:
        // The keyboard focus comes back to where it was when the window was left.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            focusWhenInactive_ = focus && GetParent(focus) == hwnd_ ? focus : nullptr;
        } else if (focusWhenInactive_ && IsWindowEnabled(focusWhenInactive_)) {
            SetFocus(focusWhenInactive_);
        } else {
            focusFirstEnabledButton();
        }
        return 0;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        layOut();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace korvan::panel::win32
