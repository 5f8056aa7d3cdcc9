// window-probe.exe desk|message
//
// Tells a test script, in lines of "key=value", what a person would see of the
// switch desk's windows under wine, in screen coordinates that match the X
// display's (wine puts its virtual screen at the display's origin):
//   desk     the main window (class TForm1): caption=, client=X Y WIDTH HEIGHT
//   message  the message box (dialog class #32770): caption=, text= (each line
//            of the box's text on a line of its own), ok=X Y (the centre of
//            its OK button)
// Exits 1 when there is no such window, so a script can poll for it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string windowText(HWND window)
{
    char text[1024] {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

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
    std::fprintf(stderr, "usage: window-probe desk|message\n");
    return 2;
}
