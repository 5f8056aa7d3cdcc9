// Names for screen readers that differ from a control's window text.
//
// A button's window text is its caption, "ON" or "OFF", which says nothing of
// the line it switches. The system's accessibility layer lets a program
// annotate a window with another name (dynamic annotation through
// IAccPropServices, part of Windows itself); screen readers and UI Automation
// clients then read that name. Where the service is missing the buttons keep
// their captions as names, and nothing else changes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct IAccPropServices;

namespace korvan::panel::win32 {

class AccessibleNames {
public:
    AccessibleNames();
    ~AccessibleNames();
    AccessibleNames(const AccessibleNames&) = delete;
    AccessibleNames& operator=(const AccessibleNames&) = delete;

    void name(HWND control, const std::string& name);

private:
    bool comStarted_ = false;
    IAccPropServices* services_ = nullptr;
    std::vector<HWND> named_;
};

} // namespace korvan::panel::win32
