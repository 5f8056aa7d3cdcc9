// window-probe.exe desk|message|cycle
//
// Tells a test script, in lines of "key=value", what a person would see of the
// switch desk's windows under wine, in screen coordinates that match the X
// display's (wine puts its virtual screen at the display's origin):
//   desk     the main window (class TForm1): caption=, client=X Y WIDTH HEIGHT,
//            notice= (the line under the panel, empty when hidden)
//   message  the message box (dialog class #32770): caption=, text= (each line
//            of the box's text on a line of its own), ok=X Y (the centre of
//            its OK button)
//   cycle    waits for the desk, says watching=yes, waits up to 20 s for it
//            to start a switching cycle (all twelve buttons disabled), lets
//            180 ms pass, then tries it as the system tries a window it may
//            call hung: answers= (a message answered within 200 ms), paints=
//            (the invalidated window painted) and moves= (a move taken),
//            both within 200 ms of asking, then busy_after= (whether the
//            cycle still ran once all was tried, without which the rest
//            proves nothing); each yes or no, and took= (the milliseconds
//            each took, for the log)
// Exits 1 when there is no such window, so a script can poll for it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

std::string windowText(HWND window)
{
    char text[1024] {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The desk's control identifiers.
constexpr int FirstButtonId = 101;
constexpr int NoticeId = 301;

int describeDesk()
{
    const HWND desk = FindWindowA("TForm1", nullptr);
    if (!desk || !IsWindowVisible(desk))
        return 1;
    RECT client {};
    GetClientRect(desk, &client);
    POINT origin { 0, 0 };
    ClientToScreen(desk, &origin);
    std::printf("caption=%s\nclient=%ld %ld %ld %ld\n", windowText(desk).c_str(), origin.x, origin.y,
                client.right - client.left, client.bottom - client.top);
    const HWND notice = GetDlgItem(desk, NoticeId);
    // The notice's lines, joined by a blank, so that a script reads one line.
    std::string text;
    for (const char c : notice&& IsWindowVisible(notice) ? windowText(notice) : "")
        if (c != '\r')
            text += c == '\n' ? ' ' : c;
    std::printf("notice=%s\n", text.c_str());
    return 0;
}

bool allButtonsDisabled(HWND desk)
{
    for (int id = FirstButtonId; id < FirstButtonId + 12; ++id) {
        const HWND button = GetDlgItem(desk, id);
        if (!button || IsWindowEnabled(button))
            return false;
    }
    return true;
}

// Whether done() comes true within the time, looked at every 2 ms.
bool within(std::chrono::milliseconds time, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

const char* yesNo(bool yes) { return yes ? "yes" : "no"; }

int tryDeskDuringCycle()
{
    using namespace std::chrono_literals;
    HWND desk = nullptr;
    if (!within(20s, [&] { return (desk = FindWindowA("TForm1", nullptr)) && IsWindowVisible(desk); }))
        return 1;
    // The script clicks once it reads this.
    std::printf("watching=yes\n");
    std::fflush(stdout);
    if (!within(20s, [&] { return allButtonsDisabled(desk); }))
        return 1;
    // After the script's second click, 150 ms after its first.
    std::this_thread::sleep_for(180ms);

    const auto elapsedSince = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    };
    auto start = std::chrono::steady_clock::now();
    DWORD_PTR result = 0;
    const bool answers = SendMessageTimeoutA(desk, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 200, &result) != 0;
    const auto answered = elapsedSince(start);

    // Both asked at once, so that a window that does not answer costs no
    // more than one wait, and all is tried well inside the cycle.
    RECT before {};
    GetWindowRect(desk, &before);
    InvalidateRect(desk, nullptr, TRUE);
    SetWindowPos(desk, nullptr, before.left + 40, before.top + 30, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    start = std::chrono::steady_clock::now();
    const bool paints = within(200ms, [&] { return !GetUpdateRect(desk, nullptr, FALSE); });
    const auto painted = elapsedSince(start);
    const bool moves = within(200ms - painted, [&] {
        RECT now {};
        GetWindowRect(desk, &now);
        return now.left == before.left + 40 && now.top == before.top + 30;
    });
    const auto moved = elapsedSince(start);

    // For the log: how long each took, in milliseconds.
    std::printf("took=%lld %lld %lld\n", static_cast<long long>(answered.count()),
                static_cast<long long>(painted.count()), static_cast<long long>(moved.count()));
    std::printf("answers=%s\npaints=%s\nmoves=%s\nbusy_after=%s\n", yesNo(answers), yesNo(paints), yesNo(moves),
                yesNo(allButtonsDisabled(desk)));
    return 0;
}

int describeMessage()
{
    const HWND box = FindWindowA("#32770", nullptr);
    if (!box || !IsWindowVisible(box))
        return 1;
    // A message box keeps its text in a static control of id 0xFFFF.
    char text[2048] {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    std::printf("caption=%s\n", windowText(box).c_str());
    for (char* line = std::strtok(text, "\r\n"); line; line = std::strtok(nullptr, "\r\n"))
        std::printf("text=%s\n", line);
    const HWND ok = GetDlgItem(box, IDOK);
    RECT button {};
    if (ok && GetWindowRect(ok, &button))
        std::printf("ok=%ld %ld\n", (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "desk") == 0)
        return describeDesk();
    if (argc == 2 && std::strcmp(argv[1], "message") == 0)
        return describeMessage();
    if (argc == 2 && std::strcmp(argv[1], "cycle") == 0)
        return tryDeskDuringCycle();
    std::fprintf(stderr, "usage: window-probe desk|message|cycle\n");
    return 2;
}
