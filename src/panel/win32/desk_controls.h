// Thin wrappers over the three kinds of child control the window has.
//
// A PushButton is a system BUTTON, a tab stop, created disabled. A Picture is
// an owner-drawn STATIC created hidden: its window text names what it shows
// (for screen readers), and its parent forwards WM_DRAWITEM to draw(), which
// copies the picture's opaque bitmap, drawn for the window's density and as
// large as the tile, into the tile. A NoticeLine is a plain word-wrapping
// STATIC, created hidden, that shows a UTF-8 text as it is (no & prefixes)
// through the wide API.
#pragma once

#include "panel/model/panel_layout.h"
#include "panel/win32/gdi_object.h"

#include <windows.h>

#include <string>

namespace korvan::panel::win32 {

class PushButton {
public:
    void create(HWND parent, int id, const std::string& caption);
    HWND handle() const { return hwnd_; }
    void place(const Rect& rect, HFONT font);
    void setEnabled(bool enabled);
    bool enabled() const;

private:
    HWND hwnd_ = nullptr;
};

class Picture {
public:
    void create(HWND parent, int id, const std::string& description);
    HWND handle() const { return hwnd_; }
    // The tile in client coordinates and the bitmap that fills it.
    void place(const Rect& tile, GdiObject<HBITMAP> bitmap);
    void setVisible(bool visible);
    void draw(const DRAWITEMSTRUCT& item) const;

private:
    HWND hwnd_ = nullptr;
    GdiObject<HBITMAP> bitmap_;
};

class NoticeLine {
public:
    void create(HWND parent, int id);
    HWND handle() const { return hwnd_; }
    void place(const Rect& rect, HFONT font);
    // Shows text; an empty text hides the line.
    void show(const std::string& text);
    bool shown() const { return shown_; }

private:
    HWND hwnd_ = nullptr;
    bool shown_ = false;
};

} // namespace korvan::panel::win32
