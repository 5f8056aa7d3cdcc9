/*
 * Wraps native child windows as push buttons, owner-drawn pictures and a notice line. Each control
 * is created with zero size, so it needs a later place call to get its rectangle, and with it its
 * font or bitmap. Pictures and the notice start hidden, buttons visible but disabled.
 */
#include "panel/win32/desk_controls.h"

#include "text/wide_text.h"

namespace korvan::panel::win32 {
namespace {

HWND createChild(HWND parent, const char* className, const std::string& text, DWORD style, int id)
{
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    // For a child window the menu parameter carries the control's id.
    return CreateWindowExA(0, className, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

void move(HWND hwnd, const Rect& rect)
{
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

void PushButton::create(HWND parent, int id, const std::string& caption)
{
    hwnd_ = createChild(parent, "BUTTON", caption, WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON, id);
}

// WM_SETFONT does not hand over ownership, so the caller must keep the font alive while the button
// uses it.
void PushButton::place(const Rect& rect, HFONT font)
{
    move(hwnd_, rect);
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void PushButton::setEnabled(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

bool PushButton::enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

void Picture::create(HWND parent, int id, const std::string& description)
{
    hwnd_ = createChild(parent, "STATIC", description, SS_OWNERDRAW, id);
}

void Picture::place(const Rect& tile, GdiObject<HBITMAP> bitmap)
{
    bitmap_ = std::move(bitmap);
    move(hwnd_, tile);
    // A new bitmap in an unchanged rectangle would not repaint by itself; the background is not
    // erased first because the blit covers the tile.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void Picture::setVisible(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE); }

// Copies pixels one to one without stretching, so the bitmap has to match the tile's size.
void Picture::draw(const DRAWITEMSTRUCT& item) const
{
    HDC source = CreateCompatibleDC(item.hDC);
    const HGDIOBJ previous = SelectObject(source, bitmap_.get());
    const RECT& tile = item.rcItem;
    BitBlt(item.hDC, tile.left, tile.top, tile.right - tile.left, tile.bottom - tile.top, source, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while selected into a device context, so it is deselected first.
    SelectObject(source, previous);
    DeleteDC(source);
}

// SS_NOPREFIX keeps an ampersand in the text from turning into an underline.
void NoticeLine::create(HWND parent, int id) { hwnd_ = createChild(parent, "STATIC", "", SS_LEFT | SS_NOPREFIX, id); }

void NoticeLine::place(const Rect& rect, HFONT font)
{
    move(hwnd_, rect);
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void NoticeLine::show(const std::string& text)
{
    // A static control breaks lines at CR LF.
    std::string lines;
    // For example, "a\nb" becomes "a\r\nb".
    for (const char c : text)
        lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    SetWindowTextW(hwnd_, text::wideText(lines).c_str());
    shown_ = !text.empty();
    ShowWindow(hwnd_, shown_ ? SW_SHOWNA : SW_HIDE);
}

} // namespace korvan::panel::win32
