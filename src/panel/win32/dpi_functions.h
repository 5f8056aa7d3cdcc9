// The display-density calls of Windows 10 1607 and later, on every Windows
// from 7 SP1 on.
//
// Importing GetDpiForWindow or AdjustWindowRectExForDpi would stop the
// program from loading at all on an older Windows ("entry point not found").
// So they are looked up in user32 at run time, once, and where they are
// missing the system's density stands in: the density of the screen for the
// window, and AdjustWindowRectEx, which frames at that same density.
#pragma once

#include <windows.h>

namespace korvan::panel::win32 {

// The density the window is drawn at, in dots per inch.
UINT dpiOfWindow(HWND window);

// The frame around a client rectangle, as AdjustWindowRectExForDpi gives it.
void frameForClient(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

} // namespace korvan::panel::win32
