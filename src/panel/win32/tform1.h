// The one window of the switch desk, on the plain Win32 API.
//
// TForm1 registers the window class "TForm1", builds the window invisible
// with its 24 controls (Image1 to Image12, then Button1 to Button12, so the
// buttons' tab order is their numbering, and last the notice line), runs
// FormCreate (the common start-up of the panel model: discovery, then a
// caption and the line state, or one message), and only then may be shown.
// Everything the panel decides lives in SwitchPanel; this class applies
// those decisions to the controls, forwards the clicks, keeps the layout in
// step with the display density (see panel_layout.h), and hands tasks from
// the panel's worker thread to the window's thread: they wait in a queue of
// this window and a posted message tells the message loop to run them.
// Once start-up found the adapter, the window's system menu names its port
// and firmware (for setting up the diagnostic software that shares the
// port) and offers "Read the adapter again", which F5 also does.
#pragma once

#include "panel/win32/accessible_names.h"
#include "link/adapter_link.h"
#include "panel/win32/desk_controls.h"
#include "panel/win32/gdi_object.h"
#include "core/startup_decision.h"
#include "panel/model/panel_cells.h"
#include "panel/model/panel_startup.h"
#include "panel/model/switch_panel.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace korvan::panel::win32 {

class TForm1 final : private PanelControls {
public:
    TForm1(HINSTANCE instance, DiscoveryStep discover);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Start-up: true when the window may be shown, false after the message
    // that ends the program has been shown and closed.
    bool FormCreate();
    // The click of ButtonN: the line and direction come from the panel's
    // table; the panel refuses it unless the button is enabled.
    void ButtonClick(int button);
    // F5: reads the line state again and redraws it; writes nothing.
    void ReadAgain();
    // The message loop's first look at a message: true when it was the
    // window's key (F5) and has been dispatched as its command.
    bool translateAccelerator(MSG& message);

    // Centred on the primary monitor's work area, frame included, then shown.
    void show(int showCommand);
    // Null when the window system could not make the window.
    HWND handle() const { return hwnd_; }
    // Whether a switching cycle is running.
    bool busy() const { return panel_.busy(); }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    void buildControls();
    void addSystemMenuEntries();
    void layOut();
    void fitFrameToClient();
    void focusFirstEnabledButton();
    void postToUiThread(std::function<void()> task);
    void runPostedTasks();

    void setButtonEnabled(int button, bool enabled) override;
    void setImageVisible(int image, bool visible) override;
    void showNotice(const std::string& text) override;
    void setCaption(const std::string& caption) override;
    void showStartupFailure(const core::StartupOutcome& outcome) override;
    std::string shownPort(const std::string& port) const override;
    void showBusy(bool busy) override;

    HWND hwnd_ = nullptr;
    HACCEL accelerators_ = nullptr;
    UINT dpi_ = 96;
    std::array<Picture, ImageCount> images_ {};
    std::array<PushButton, ButtonCount> buttons_ {};
    GdiObject<HFONT> buttonFont_;
    NoticeLine notice_;
    GdiObject<HFONT> noticeFont_;
    AccessibleNames accessibleNames_;
    HWND focusWhenInactive_ = nullptr;
    int pressed_ = 0; // the button whose cycle runs or ran last

    // Where the worker posts; null once the window is gone.
    std::atomic<HWND> postTarget_ { nullptr };
    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;

    DiscoveryStep discover_;
    link::AdapterLink link_;
    SwitchPanel panel_;
};

} // namespace korvan::panel::win32
