// The editor window's life: made as a child of its host's window, the OLE drop target and the
// shell drops attached, and everything undone when the host closes it or the window goes.
#include "editor/pane_win.h"

#include <commctrl.h>
#include <objidl.h>
#include <ole2.h>
#include <shellapi.h>
#include <windowsx.h>

#include <gdiplus.h>

#include <cmath>
#include <new>
#include <utility>

#include "editor/export_commands_win.h"
#include "editor/dropped_file_win.h"
#include "editor/file_dialog_win.h"
#include "editor/frame_win.h"
#include "editor/key_commands_win.h"
#include "editor/pane_look.h"
#include "editor/text_entry.h"
#include "editor/view_scale.h"
#include "editor/wide_text_win.h"

namespace morvwin {

namespace {

// Together with windowProc this id names the subclass, so windowDestroyed must pass the same pair
// to remove it.
constexpr UINT_PTR paneSubclassId = 1;
#if defined(MORV_PREVIOUS_BUILD)
constexpr bool oleDrops = false;  // build 102 took shell drops only
#else
constexpr bool oleDrops = true;
#endif

std::uint64_t systemTickCount() {
    return GetTickCount64();
}

// The counter's low 32 bits change from moment to moment and the thread id differs between running
// threads, so two Panes seldom start from the same seed.
std::uint32_t randomSeed() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<std::uint32_t>(counter.QuadPart) ^ static_cast<std::uint32_t>(GetCurrentThreadId());
}

}  // namespace

TickCount paneTickCount = systemTickCount;
TimerStart paneSetTimer = SetTimer;
SubclassInstall subclassEntryBox = SetWindowSubclass;

Pane::Pane(tl::Engine& engine, tl::ControlSink* controlSink)
    : model(engine), sink(controlSink), controls(engine, controlSink, *this, randomSeed()) {}

Pane::~Pane() = default;

Pane* createPane(HWND parent, tl::Engine* engine, tl::ControlSink* sink) noexcept {
    if (engine == nullptr || parent == nullptr || !IsWindow(parent)) return nullptr;
    Pane* pane = nullptr;
    try {
        pane = new Pane(*engine, sink);
        // A false result falls through to the teardown below. So does an exception, once the
        // window is gone.
        if (pane->create(parent)) return pane;
    } catch (...) {
        // The subclass holds a raw pointer to the Pane, so the window must go before the Pane is
        // deleted. closing is not set on this path, so the leave() calls of the messages sent
        // meanwhile do not free it first.
        if (pane != nullptr && pane->window != nullptr) DestroyWindow(pane->window);
    }
    if (pane != nullptr) {
        pane->teardown();
        delete pane;
    }
    return nullptr;
}

bool Pane::create(HWND parent) {
    const Gdiplus::GdiplusStartupInput startup;
    if (Gdiplus::GdiplusStartup(&gdiplusToken, &startup, nullptr) != Gdiplus::Ok) gdiplusToken = 0;
    // Runs before the GDI+ check returns, and its result is kept because each successful call,
    // S_FALSE included, needs one OleUninitialize in teardown.
    oleResult = OleInitialize(nullptr);
    if (gdiplusToken == 0) return false;
    // The Pane has no window of its own yet, so the parent's DPI decides the size it is created
    // at.
    scale = scaleForDpi(windowDpi(parent));
    // SS_NOTIFY matters: without it a STATIC control reports itself transparent to hit tests and
    // mouse input goes to the parent. WS_VISIBLE is left out, so nothing shows until ShowWindow
    // below.
    window = CreateWindowExW(sink != nullptr ? 0 : WS_EX_ACCEPTFILES, L"STATIC", L"",
                             WS_CHILD | WS_CLIPCHILDREN | SS_NOTIFY, 0, 0, scaledLength(frameWidth, scale),
                             scaledLength(frameHeight, scale), parent, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
    if (window == nullptr) return false;
    if (!SetWindowSubclass(window, windowProc, paneSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        DestroyWindow(window);
        window = nullptr;
        return false;
    }
    // The Standalone takes shell drops only.
    if (sink != nullptr && oleDrops) {
        if (SUCCEEDED(oleResult) && drop::registerDropTarget(dropSupport, *this, window))
            SetPropW(window, dropReadyProperty, reinterpret_cast<HANDLE>(1));
        else
            setStatus("File drops unavailable here. Click Load sample.");
    }
    DragAcceptFiles(window, TRUE);
    refreshTimer = paneSetTimer(window, refreshTimerId, refreshPeriodMs, nullptr) != 0;
    ShowWindow(window, SW_SHOWNA);
    return true;
}

void destroyPane(Pane* pane) noexcept {
    if (pane == nullptr || pane->closing) return;
    // Keeps the Pane alive through DestroyWindow, whose messages run windowProc before it returns;
    // with closing set, their leave() would otherwise reach zero and free the Pane here. Called
    // inside a handler, busy goes from 1 to 2, the leave() below brings it back to 1, and the
    // handler's own leave() frees the Pane.
    pane->enter();
    pane->closing = true;
    pane->detachDragAndDrop();
    pane->model.preview.store(0);
    pane->controls.endGesture();
    if (pane->window != nullptr) DestroyWindow(pane->window);
    pane->leave();
}

void Pane::leave() {
    if (--busy > 0 || !closing) return;
    teardown();
    delete this;
}

// Drop support is detached while OLE is still initialised. The token and oleResult are reset as
// they are used, so a second run shuts nothing down twice.
void Pane::teardown() {
    detachDragAndDrop();
    if (gdiplusToken != 0) Gdiplus::GdiplusShutdown(std::exchange(gdiplusToken, 0));
    if (SUCCEEDED(oleResult)) OleUninitialize();
    oleResult = E_FAIL;
    shown.forgetLoop();
}

void Pane::detachDragAndDrop() {
    dragHighlight = false;
    if (window != nullptr) RemovePropW(window, dropReadyProperty);
    drop::detachDropTarget(dropSupport);
}

LRESULT CALLBACK Pane::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR self) {
    Pane& pane = *reinterpret_cast<Pane*>(self);
    pane.enter();
    // The result is held in a local because leave() may delete the Pane; pane must not be touched
    // after it.
    const LRESULT result = pane.route(hwnd, message, wParam, lParam);
    pane.leave();
    return result;
}

// Removes what hangs on the window while the handle is still valid, then clears it, so
// closingOrGone() turns true and destroyPane skips DestroyWindow. The Pane itself stays allocated
// until destroyPane is called, even when the host destroyed the window first.
void Pane::windowDestroyed() {
    detachDragAndDrop();
    model.preview.store(0);
    if (std::exchange(refreshTimer, false)) KillTimer(window, refreshTimerId);
    RemoveWindowSubclass(window, windowProc, paneSubclassId);
    window = nullptr;
    entryWindow = nullptr;
}

}  // namespace morvwin
