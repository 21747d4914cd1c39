// The editor window: a fixed 940 x 672 child window drawn by the program, which routes its
// messages to the controls, repaints what changed every 33 ms and shows the status line.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>

#include "editor/export_commands_win.h"
#include "editor/controls.h"
#include "editor/drop_receiver_win.h"
#include "editor/drop_target_win.h"
#include "editor/entry_colours_win.h"
#include "editor/entry_font_win.h"
#include "editor/refresh_check.h"
#include "editor/seams_win.h"
#include "editor/status_line.h"
#include "editor/wave_cache.h"
#include "engine/control_sink.h"
#include "engine/engine.h"

namespace morvwin {

inline constexpr UINT commitOrCancelMessage = WM_APP + 0x18;
inline constexpr UINT entryLostFocusMessage = WM_APP + 0x19;
inline constexpr UINT_PTR refreshTimerId = 1;
inline constexpr UINT refreshPeriodMs = 33;
inline constexpr int entryControlId = 0x37;
inline constexpr wchar_t dropReadyProperty[] = L"MORV.TESK.DropReady.104";


// The window pixels that cover a layout box at the display scale.
RECT windowRect(const Rect& box, double scale);

class Pane;

// A new editor window inside `parent`, shown without activation; null when the engine is
// missing, the parent is not a window, or GDI+, the window or its subclass cannot be made.
// Without a sink the window takes the Standalone's layout and its shell drops.
Pane* createPane(HWND parent, tl::Engine* engine, tl::ControlSink* sink) noexcept;
// Draws the editor at a display scale from 1 to 4 from now on, whatever DPI its parent later
// reports, and resizes its window to 940 x 672 times the factor. False for another factor or no
// Pane, which keep their scale.
bool setPaneScale(Pane* pane, double factor) noexcept;
// The scale the Pane draws at: the one set, or the DPI of its parent's monitor; 1 for no Pane.
double paneScale(const Pane* pane) noexcept;
// The DPI of the monitor a window is on, where Windows tells it; 96 otherwise.
unsigned windowDpi(HWND window) noexcept;

// Destroys the window and frees the Pane, at once or, when called from inside one of the Pane's
// own message handlers, as soon as that handler returns. A second call does nothing.
void destroyPane(Pane* pane) noexcept;

class Pane final : public drop::Receiver, private ControlHost {
  public:
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // drop::Receiver.
    void showDragHighlight(bool shown) override;
    bool receiveDroppedFile(const std::wstring& path) override;

    // Shows a message on the status line for 3300 ms.
    void setStatus(std::string text) override;

    // The owner could not open (or lost) the audio output: Preview shows it cannot play.
    void markPreviewUnavailable();

    HWND windowHandle() const { return window; }
    HWND entryHandle() const { return entryWindow; }
    const std::string& statusText() const { return status.text(); }
    ControlId hover() const { return controls.hover(); }

  private:
    friend Pane* createPane(HWND parent, tl::Engine* engine, tl::ControlSink* sink) noexcept;
    friend void destroyPane(Pane* pane) noexcept;
    friend bool setPaneScale(Pane* pane, double factor) noexcept;
    friend double paneScale(const Pane* pane) noexcept;

    Pane(tl::Engine& engine, tl::ControlSink* sink);
    ~Pane();

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);
    static LRESULT CALLBACK entryProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self);
    bool create(HWND parent);
    LRESULT route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void enter() { ++busy; }
    // Ends one handler or owner call; the last one after destroyPane frees the Pane.
    void leave();
    void refresh();
    bool turnWheel(WPARAM wParam, LPARAM lParam);
    void paint();
    bool setCursor() const;
    void windowDestroyed();
    void detachDragAndDrop();
    void teardown();
    bool loadDroppedFile(const std::wstring& path);
    void receiveShellDrop(HDROP drop);
    // Takes a monitor's DPI as the scale unless the owner set one.
    void followDpi(unsigned dpi);
    void applyScale(double factor);

    // ControlHost.
    bool closingOrGone() const override { return closing || window == nullptr; }
    void invalidate() override;
    void focusWindow() override;
    void captureMouse() override;
    void releaseMouse() override;
    bool requestLeaveNotice() override;
    bool shiftHeld() override;
    void withdrawStatus(std::string_view text) override;
    void openEntry(ControlId id, const tl::ViewSnapshot& snapshot) override;
    void closeEntry(bool commit) override;
    void browseForSample() override;
    void saveWav() override;
    void startDragExport() override;
    morvwin::ExportEditor exportEditor();

    drop::DropSupport dropSupport;
    bool dragHighlight = false;
    tl::Engine& model;
    tl::ControlSink* sink;
    HWND window = nullptr;
    HWND entryWindow = nullptr;
    ULONG_PTR gdiplusToken = 0;
    HRESULT oleResult = E_FAIL;
    bool refreshTimer = false;  // the refresh timer runs; without it every paint refreshes
    WaveCache waveCache;
    EntryColours entryColours;
    EntryFont entryFont;  // outlives the entry box, a child of the window
    Controls controls;
    StatusLine status;
    RefreshCheck shown;
    int busy = 0;
    bool closing = false;
    double scale = 1.0;       // display scale: window pixels per layout pixel
    bool scaleSet = false;    // the owner set the scale; DPI changes no longer move it
};

}  // namespace morvwin
