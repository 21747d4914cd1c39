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

constexpr UINT_PTR paneSubclassId = 1;
constexpr UINT_PTR entrySubclassId = 1;
#if defined(MORV_PREVIOUS_BUILD)
constexpr bool oleDrops = false;  // build 102 took shell drops only
#else
constexpr bool oleDrops = true;
#endif

std::uint64_t systemTickCount() {
    return GetTickCount64();
}

// The window pixels that cover a layout box at the display scale.
RECT windowRect(const Rect& box, double scale) {
    return {static_cast<LONG>(std::floor(box.x * scale)), static_cast<LONG>(std::floor(box.y * scale)),
            static_cast<LONG>(std::ceil((box.x + box.w) * scale)),
            static_cast<LONG>(std::ceil((box.y + box.h) * scale))};
}

std::uint32_t randomSeed() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    return static_cast<std::uint32_t>(counter.QuadPart) ^ static_cast<std::uint32_t>(GetCurrentThreadId());
}

// The typed text as the number parser sees it; anything beyond ASCII cannot be part of a number.
std::string narrow(const wchar_t* text) {
    std::string out;
    for (; *text != L'\0'; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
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
        if (pane->create(parent)) return pane;
    } catch (...) {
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
    oleResult = OleInitialize(nullptr);
    if (gdiplusToken == 0) return false;
    scale = scaleForDpi(windowDpi(parent));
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
    const LRESULT result = pane.route(hwnd, message, wParam, lParam);
    pane.leave();
    return result;
}

LRESULT Pane::route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return handle(hwnd, message, wParam, lParam);
    } catch (...) {
        try {
            setStatus("Could not complete the edit. Try a smaller sample.");
        } catch (...) {
        }
        return 0;
    }
}

LRESULT Pane::handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY) {
        windowDestroyed();
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
    if (message == WM_DESTROY) detachDragAndDrop();
    if (message == WM_DESTROY || closing) return DefSubclassProc(hwnd, message, wParam, lParam);
    // Mouse positions in layout pixels, so that every control answers where it is drawn.
    const int x = layoutCoordinate(GET_X_LPARAM(lParam), scale);
    const int y = layoutCoordinate(GET_Y_LPARAM(lParam), scale);
    switch (message) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) != HTCLIENT) break;
            return setCursor();
        case WM_ERASEBKGND:
            return 1;
        case WM_CTLCOLOREDIT:
            if (entryWindow == nullptr || reinterpret_cast<HWND>(lParam) != entryWindow) break;
            return entryColours.answerColourMessage(reinterpret_cast<HDC>(wParam));
        case WM_COMMAND:
            if (HIWORD(wParam) == EN_KILLFOCUS && entryWindow != nullptr &&
                reinterpret_cast<HWND>(lParam) == entryWindow)
                PostMessageW(hwnd, entryLostFocusMessage, 0, lParam);
            return 0;
        case WM_TIMER:
            if (wParam != refreshTimerId) break;
            refresh();
            return 0;
        case WM_MOUSEMOVE:
            controls.mouseMove(x, y);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            controls.press(x, y, message == WM_LBUTTONDBLCLK);
            return 0;
        case WM_LBUTTONUP:
            if (controls.capture() != control::none) controls.release();
            return 0;
        case WM_CAPTURECHANGED:
            if (controls.capture() != control::none) controls.captureLost();
            return 0;
        case WM_DROPFILES:
            receiveShellDrop(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            return routeKeyMessage(hwnd, message, wParam, lParam, controls);
        case WM_MOUSEWHEEL:
            if (turnWheel(wParam, lParam)) return 0;
            break;  // the parent may scroll instead
        case WM_MOUSELEAVE:
            controls.mouseLeft();
            return 0;
        case commitOrCancelMessage:
            closeEntry(wParam != 0);
            if (window != nullptr) SetFocus(window);
            return 0;
        case WM_DPICHANGED:  // forwarded by an owner that gets it as a top-level window
            followDpi(LOWORD(wParam));
            return 0;
        case WM_DPICHANGED_AFTERPARENT:
            followDpi(windowDpi(GetParent(hwnd)));
            return 0;
        case entryLostFocusMessage:
            if (entryWindow != nullptr && reinterpret_cast<HWND>(lParam) == entryWindow) closeEntry(true);
            return 0;
        default:
            break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void Pane::windowDestroyed() {
    detachDragAndDrop();
    model.preview.store(0);
    if (std::exchange(refreshTimer, false)) KillTimer(window, refreshTimerId);
    RemoveWindowSubclass(window, windowProc, paneSubclassId);
    window = nullptr;
    entryWindow = nullptr;
}

void Pane::paint() {
    // Without the timer, each paint catches up with what the timer would have seen, the status
    // expiry included.
    if (!refreshTimer) refresh();
    PaneLook look;
    look.hasSink = sink != nullptr;
    look.hover = controls.hover();
    look.status = status.text();
    look.shownPlayhead = shown.shownPlayhead();
    look.dragHighlight = dragHighlight;
    look.scale = scale;
    look.previewUnavailable = controls.previewUnavailable();
    paintFrame(window, model, waveCache, look);
}

bool Pane::setCursor() const {
    const ControlId hover = controls.hover();
    const wchar_t* shape = hover >= 40 && hover <= 59 ? IDC_SIZENS
                           : hover != control::none   ? IDC_HAND
                                                      : IDC_ARROW;
    SetCursor(LoadCursorW(nullptr, shape));
    return true;
}

bool Pane::turnWheel(WPARAM wParam, LPARAM lParam) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // on the screen
    ScreenToClient(window, &at);
    const bool fine = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0;
    return controls.wheel(layoutCoordinate(at.x, scale), layoutCoordinate(at.y, scale),
                          GET_WHEEL_DELTA_WPARAM(wParam), fine, paneTickCount());
}

void Pane::refresh() {
    controls.wheelPause(paneTickCount());
    const tl::ViewSnapshot snapshot = tl::viewSnapshot(model);
    const bool expired = status.expire(paneTickCount());
    switch (shown.run(snapshot, model, expired)) {
        case Repaint::whole:
            invalidate();
            break;
        case Repaint::barLane: {
            const RECT lane = windowRect(barLaneRect, scale);
            InvalidateRect(window, &lane, FALSE);
            break;
        }
        case Repaint::nothing:
            break;
    }
}

void Pane::setStatus(std::string text) {
    status.set(std::move(text), paneTickCount());
    invalidate();
}

void Pane::withdrawStatus(std::string_view text) {
    if (status.withdraw(text)) invalidate();
}

void Pane::showDragHighlight(bool show) {
    if (closing || window == nullptr) return;
    dragHighlight = show;
    invalidate();
}

bool Pane::receiveDroppedFile(const std::wstring& path) {
    return loadDroppedFile(path);
}

bool Pane::loadDroppedFile(const std::wstring& path) {
    enter();
    bool loaded = false;
    try {
        loaded = morvwin::loadDroppedFile(
            path, {[this] { return !closingOrGone(); },
                   [this](const std::wstring& file) { return controls.loadSample(file); },
                   [this](const std::string& text) { setStatus(text); }});
    } catch (...) {
        leave();
        throw;
    }
    leave();
    return loaded;
}

// The handle is always finished. The Standalone loads the first file as it is.
void Pane::receiveShellDrop(HDROP drop) {
    if (sink != nullptr) {
        loadDroppedFile(shellDroppedFile(drop));
        return;
    }
    const std::wstring path = standaloneDroppedFile(drop);
    if (!path.empty()) controls.loadSample(path);
}

void Pane::markPreviewUnavailable() {
    controls.setPreviewUnavailable();
    model.preview.store(0);
    invalidate();
}

void Pane::invalidate() {
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
}

void Pane::focusWindow() {
    SetFocus(window);
}

void Pane::captureMouse() {
    SetCapture(window);
}

void Pane::releaseMouse() {
    if (window != nullptr && GetCapture() == window) ReleaseCapture();
}

bool Pane::requestLeaveNotice() {
    TRACKMOUSEEVENT request{sizeof request, TME_LEAVE, window, 0};
    return TrackMouseEvent(&request) != FALSE;
}

bool Pane::shiftHeld() {
    return GetKeyState(VK_SHIFT) < 0;
}

void Pane::openEntry(ControlId id, const tl::ViewSnapshot& snapshot) {
    const Rect box = controlRect(id, sink != nullptr);
    const std::wstring text = wideFromUtf8(entryInitialText(id, snapshot.settings));
    const RECT at = windowRect({box.x + 3, box.y + box.h / 2 - 12, box.w - 6, 24}, scale);
    HWND edit = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_CENTER, at.left,
        at.top, at.right - at.left, at.bottom - at.top, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(entryControlId)), GetModuleHandleW(nullptr),
        nullptr);
    if (edit == nullptr) return;
    // Without its own procedure the box would take neither Enter nor Escape: no box then.
    if (!subclassEntryBox(edit, entryProc, entrySubclassId, 0)) {
        DestroyWindow(edit);
        return;
    }
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(entryFont.at(scale)), FALSE);
    SendMessageW(edit, EM_LIMITTEXT, entryMaxCharacters, 0);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    entryWindow = edit;
}

LRESULT CALLBACK Pane::entryProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;  // 0x84: Enter and Escape reach the box in a dialog
        case WM_KEYDOWN:
            if (wParam != VK_RETURN && wParam != VK_ESCAPE) break;
            SendMessageW(GetParent(hwnd), commitOrCancelMessage, wParam == VK_RETURN ? 1 : 0, 0);
            return 0;
        case WM_CHAR:
            if (wParam == 13 || wParam == 27) return 0;
            break;
        case WM_NCPAINT:
            EntryColours::paintFrame(hwnd);
            return 0;
        case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, entryProc, entrySubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void Pane::closeEntry(bool commit) {
    if (entryWindow == nullptr) return;
    HWND edit = std::exchange(entryWindow, nullptr);
    wchar_t text[entryReadCharacters + 1] = {};
    GetWindowTextW(edit, text, entryReadCharacters + 1);
    DestroyWindow(edit);
    if (!commit || closingOrGone()) return;
    controls.commitEntry(narrow(text));
}

void Pane::browseForSample() {
    const std::wstring path = chooseSampleFile(window);
    if (!path.empty() && !closingOrGone()) controls.loadSample(path);
}

morvwin::ExportEditor Pane::exportEditor() {
    return {model, window, SUCCEEDED(oleResult), [this] { return !closingOrGone(); },
            [this](const std::string& text) { setStatus(text); }};
}

void Pane::saveWav() {
    morvwin::saveWav(exportEditor());
}

void Pane::startDragExport() {
    const drop::OwnDrag ownDrag(dropSupport);
    morvwin::dragExport(exportEditor());
}

}  // namespace morvwin
