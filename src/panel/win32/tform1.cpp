/*
 * Runs the window from its creation to its last message and carries the panel's decisions to the
 * controls. The constructor makes the window, its controls and their layout; FormCreate must then
 * succeed before show puts it on the screen. Messages enter through windowProc, which finds the
 * form in the window's user data, and handleMessage turns them into calls on panel_; the panel
 * acts on the window through the overridden PanelControls methods. Tasks handed to postToUiThread
 * wait in posted_, guarded by postedMutex_, until runPostedTasks runs them on the window's thread.
 */
#include "panel/win32/tform1.h"

#include "panel/pictures/line_pictures.h"
#include "panel/model/panel_cells.h"
#include "panel/win32/dpi_functions.h"
#include "panel/win32/picture_bitmap.h"
#include "panel/win32/startup_message.h"
#include "text/wide_text.h"

#include <mutex>
#include <string>

namespace korvan::panel::win32 {
namespace {

constexpr const char* WindowClassName = "TForm1";
// Without a sizing border or a maximize box the user can't resize the window, so its size follows
// from the layout alone. Window creation and frameForClient must use the same styles, or the
// client area comes out the wrong size.
constexpr DWORD FrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD FrameExStyle = 0;

// Control identifiers; kept clear of IDOK and IDCANCEL, which the dialog
// keyboard handling sends for Enter and Esc.
constexpr int FirstButtonId = 101;
constexpr int FirstImageId = 201;
constexpr int NoticeId = 301;

// Tells the message loop that the panel's worker left tasks in the queue.
constexpr UINT RunPostedTasks = WM_APP + 1;

// Commands of the system menu: below 0xF000, where the system's own are, and
// with the low four bits clear, which the system uses. F5 sends the read as
// a WM_COMMAND of the same number.
constexpr UINT ReadAgainCommand = 0x0110;
constexpr UINT AdapterEntryCommand = 0x0120;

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
    // A system colour used as a class brush is passed as its index plus one, so that index 0 is
    // not mistaken for no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = WindowClassName;
    RegisterClassExA(&windowClass);
}

GdiObject<HFONT> buttonFontAt(UINT dpi)
{
    // A negative height asks for the height of the characters themselves; a positive one would
    // include the font's internal leading and give smaller letters.
    return GdiObject<HFONT>(CreateFontA(-scaled(ButtonFontPixels, static_cast<int>(dpi)), 0, 0, 0, FW_BOLD, FALSE,
                                        FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial"));
}

GdiObject<HFONT> noticeFontAt(UINT dpi)
{
    return GdiObject<HFONT>(CreateFontA(-scaled(NoticeFontPixels, static_cast<int>(dpi)), 0, 0, 0, FW_NORMAL, FALSE,
                                        FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Segoe UI"));
}

} // namespace

TForm1::TForm1(HINSTANCE instance, DiscoveryStep discover)
    : discover_(std::move(discover))
    , panel_(link_, *this, [this](std::function<void()> task) { postToUiThread(std::move(task)); })
{
    registerWindowClass(instance, &TForm1::windowProc);
    // Made on the primary monitor, where it will be shown, so that it starts
    // with that monitor's density.
    POINT origin { 0, 0 };
    MONITORINFO monitor {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The size given here is provisional: the density is known only once the window exists, and
    // fitFrameToClient then sets the real one. The last argument, this, reaches windowProc in
    // WM_NCCREATE, which fills hwnd_ before this call returns.
    CreateWindowExA(FrameExStyle, WindowClassName, std::string(core::DesignCaption).c_str(), FrameStyle,
                    monitor.rcWork.left, monitor.rcWork.top, ClientWidth, ClientHeight, nullptr, nullptr, instance,
                    this);
    if (!hwnd_)
        return; // no window system: handle() tells
    // A separate atomic copy of the handle, because postToUiThread may read it on another thread
    // while the window is being destroyed; hwnd_ itself has no such protection.
    postTarget_ = hwnd_;
    ACCEL readAgainKey { FVIRTKEY, VK_F5, static_cast<WORD>(ReadAgainCommand) };
    accelerators_ = CreateAcceleratorTableA(&readAgainKey, 1);
    dpi_ = dpiOfWindow(hwnd_);
    buildControls();
    layOut();
    fitFrameToClient();
}

// After WM_CLOSE hwnd_ is already null and nothing is destroyed twice. Otherwise DestroyWindow
// sends its last messages while all members still exist. Of the members panel_ goes first, being
// declared last, so the link, the queue and the mutex outlive it.
TForm1::~TForm1()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
    if (accelerators_)
        DestroyAcceleratorTable(accelerators_);
}

// Numbers count from 1, array indexes from 0: button 3 has index 2 and identifier 103, image 3 has
// identifier 203. handleMessage works back from the identifiers, so both ranges must stay
// unbroken.
void TForm1::buildControls()
{
    for (int n = 1; n <= ImageCount; ++n)
        images_[static_cast<std::size_t>(n - 1)].create(hwnd_, FirstImageId + n - 1, imageDescription(n));
    for (int n = 1; n <= ButtonCount; ++n) {
        PushButton& button = buttons_[static_cast<std::size_t>(n - 1)];
        button.create(hwnd_, FirstButtonId + n - 1, cellOfButton(n).onButton == n ? "ON" : "OFF");
        // The captions are only ON or OFF and repeat from button to button, so each button gets a
        // name that tells it apart.
        accessibleNames_.name(button.handle(), buttonDescription(n));
    }
    notice_.create(hwnd_, NoticeId);
}

// Places everything for the density in dpi_, which must be set first. It runs again after each
// density change. The controls get plain font handles while the form owns the fonts, but each
// picture takes over its bitmap.
void TForm1::layOut()
{
    const int dpi = static_cast<int>(dpi_);
    buttonFont_ = buttonFontAt(dpi_);
    static_assert(ButtonCount == ImageCount);
    for (int n = 1; n <= ButtonCount; ++n) {
        buttons_[static_cast<std::size_t>(n - 1)].place(buttonRect(n, dpi), buttonFont_.get());
        images_[static_cast<std::size_t>(n - 1)].place(imageRect(n, dpi),
                                                       opaqueBitmap(pictures::renderLinePicture(n, dpi)));
    }
    noticeFont_ = noticeFontAt(dpi_);
    notice_.place(noticeRect(dpi), noticeFont_.get());
}

void TForm1::fitFrameToClient()
{
    const int dpi = static_cast<int>(dpi_);
    // The client area grows by the notice's strip while there is one.
    const int height = ClientHeight + (notice_.shown() ? NoticeHeight : 0);
    RECT frame { 0, 0, scaled(ClientWidth, dpi), scaled(height, dpi) };
    // The frame is added outwards from 0,0, so left and top turn negative and the outer size is
    // the difference of the edges, not right and bottom alone.
    frameForClient(frame, FrameStyle, FrameExStyle, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TForm1::FormCreate()
{
    if (!panel_.startUp(discover_))
        return false;
    addSystemMenuEntries();
    return true;
}

// Called once, after a successful start-up; a second call would append the same entries again.
void TForm1::addSystemMenuEntries()
{
    // FALSE gives this window its own copy of the system menu to change; TRUE would put the
    // standard menu back.
    const HMENU menu = GetSystemMenu(hwnd_, FALSE);
    if (!menu)
        return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // Disabled but not greyed: words to read, not a command.
    AppendMenuW(menu, MF_STRING | MF_DISABLED, AdapterEntryCommand,
                text::wideText(adapterEntry(panel_.port, panel_.firmware)).c_str());
    // The tab sets the key's name in the right-hand column of the menu. It is only text: the key
    // works through accelerators_.
    AppendMenuW(menu, MF_STRING, ReadAgainCommand,
                text::wideText(std::string(ReadAgainEntry) + "\t" + std::string(ReadAgainKey)).c_str());
}

void TForm1::ReadAgain() { panel_.readAgain(); }

bool TForm1::translateAccelerator(MSG& message)
{
    return hwnd_ && accelerators_ && TranslateAcceleratorA(hwnd_, accelerators_, &message);
}

void TForm1::setCaption(const std::string& caption) { SetWindowTextA(hwnd_, caption.c_str()); }

std::string TForm1::shownPort(const std::string& port) const { return shownPortName(port); }

void TForm1::showStartupFailure(const core::StartupOutcome& outcome)
{
    // The message is the first line; what the system said follows it.
    MessageBoxW(nullptr, startupFailureText(outcome).c_str(), text::wideText(core::ApplicationTitle).c_str(), MB_OK);
}

// Only a click the panel accepts is remembered; a refused one leaves pressed_ as it was, so
// showBusy returns the focus to the button whose cycle really ran.
void TForm1::ButtonClick(int button)
{
    if (panel_.click(button))
        pressed_ = button;
}

void TForm1::show(int showCommand)
{
    RECT frame;
    GetWindowRect(hwnd_, &frame);
    POINT origin { 0, 0 };
    MONITORINFO monitor {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoA(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The work area need not begin at 0,0, for instance with the taskbar on the left, so its
    // corner goes into the calculation too.
    const RECT& work = monitor.rcWork;
    const Rect place = centredIn({ work.left, work.top, work.right - work.left, work.bottom - work.top },
                                 frame.right - frame.left, frame.bottom - frame.top);
    SetWindowPos(hwnd_, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd_, showCommand);
    UpdateWindow(hwnd_);
}

void TForm1::focusFirstEnabledButton()
{
    for (const PushButton& button : buttons_) {
        if (button.enabled()) {
            SetFocus(button.handle());
            return;
        }
    }
    // With no button enabled the window itself takes the focus, so that keys still reach it.
    SetFocus(hwnd_);
}

void TForm1::setButtonEnabled(int button, bool enabled)
{
    // A number out of range throws std::out_of_range: 0 becomes the largest std::size_t after the
    // subtraction, which at() rejects just as it does 13 with twelve buttons.
    buttons_.at(static_cast<std::size_t>(button - 1)).setEnabled(enabled);
}

void TForm1::setImageVisible(int image, bool visible)
{
    images_.at(static_cast<std::size_t>(image - 1)).setVisible(visible);
}

void TForm1::showNotice(const std::string& text)
{
    // The frame changes height only when the line appears or goes. A new text in place of a shown
    // one, or an empty text while hidden, makes both sides equal and leaves the size alone.
    if (notice_.shown() == !text.empty()) {
        notice_.show(text);
        return;
    }
    notice_.show(text);
    fitFrameToClient();
}

void TForm1::showBusy(bool busy)
{
    // WM_SETCURSOR keeps the cursor so while the pointer moves; this puts it
    // so now, where the pointer already is over the window.
    POINT pointer;
    GetCursorPos(&pointer);
    const HWND under = WindowFromPoint(pointer);
    // The pointer may be over the window itself or over a control, which is its direct child; over
    // other windows the cursor is left alone.
    if (under == hwnd_ || GetParent(under) == hwnd_)
        SetCursor(LoadCursor(nullptr, busy ? IDC_APPSTARTING : IDC_ARROW));
    if (busy || !pressed_)
        return;
    // Disabling the focused button took the focus away; a frozen panel leaves
    // it on the window itself, so the keyboard still reaches Alt+F4.
    const PushButton& pressed = buttons_[static_cast<std::size_t>(pressed_ - 1)];
    SetFocus(pressed.enabled() ? pressed.handle() : hwnd_);
}

// The task is queued before the message is posted, so the message can't arrive ahead of its task.
// Once the window is gone nothing is posted and the task stays in the queue, not run.
void TForm1::postToUiThread(std::function<void()> task)
{
    {
        const std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(task));
    }
    if (const HWND target = postTarget_.load())
        PostMessageA(target, RunPostedTasks, 0, 0);
}

// The queue is emptied under the lock but run outside it, so a task may call postToUiThread
// without locking the mutex twice. One message runs all that waits: after three quick posts the
// first may run three tasks in order, and the other two messages find nothing.
void TForm1::runPostedTasks()
{
    std::vector<std::function<void()>> tasks;
    {
        const std::lock_guard lock(postedMutex_);
        tasks.swap(posted_);
    }
    for (const auto& task : tasks)
        task();
}

LRESULT CALLBACK TForm1::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The form is attached here because messages already arrive during CreateWindowExA. Those that
    // come before WM_NCCREATE, or after WM_NCDESTROY has cleared the pointer, get the default
    // handling.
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
        if (id >= FirstButtonId && id < FirstButtonId + ButtonCount && HIWORD(wParam) == BN_CLICKED) {
            ButtonClick(id - FirstButtonId + 1);
            return 0;
        }
        if (id == static_cast<int>(ReadAgainCommand)) {
            ReadAgain();
            return 0;
        }
        // Enter, turned into IDOK by the dialog keyboard handling, presses
        // the focused button.
        if (id == IDOK) {
            // Without a focus window GetDlgCtrlID gives 0, so focused is 0 - 101 + 1 = -100 and
            // fails the range test. The parent test keeps out a control of another window that has
            // the same identifier.
            const int focused = GetDlgCtrlID(GetFocus()) - FirstButtonId + 1;
            if (focused >= 1 && focused <= ButtonCount && GetParent(GetFocus()) == hwnd_)
                ButtonClick(focused);
            return 0;
        }
        break;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == ReadAgainCommand) {
            ReadAgain();
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        const int image = static_cast<int>(item.CtlID) - FirstImageId + 1;
        if (image >= 1 && image <= ImageCount) {
            images_[static_cast<std::size_t>(image - 1)].draw(item);
            return TRUE;
        }
        break;
    }
    // Returning 0 skips the default handling, which would put the focus on the window itself. A
    // remembered button that has since been disabled can't take it, so the first enabled one does.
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
        // The system's suggested rectangle is taken as it is, position and size, so
        // fitFrameToClient is not called here; layOut then fits the controls to the new density.
        SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        layOut();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    case RunPostedTasks:
        runPostedTasks();
        return 0;
    case WM_SETCURSOR: {
        // Over the client area and its disabled buttons, while a cycle runs:
        // working, and the window still answers.
        const auto hit = static_cast<short>(LOWORD(lParam));
        if (panel_.busy() && (hit == HTCLIENT || hit == HTERROR)) {
            SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
            return TRUE;
        }
        break;
    }
    case WM_CLOSE:
        // Only the window ends here; the form lives on until its owner's scope closes. WM_DESTROY
        // then ends the message loop.
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    // The last message of the window. With hwnd_ and postTarget_ null, the destructor and later
    // posts leave the dead handle alone; the default handling below therefore uses the hwnd
    // parameter, not the member.
    case WM_NCDESTROY:
        postTarget_ = nullptr;
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace korvan::panel::win32
