// The editor window's messages: routed through the controls, painted, refreshed on the timer,
// with the wheel, the cursor and the status line.
#include "editor/pane_win.h"

#include <commctrl.h>
#include <objidl.h>
#include <ole2.h>
#include <shellapi.h>
#include <windowsx.h>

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

// Keeps exceptions from crossing into Windows, which cannot carry them through a window procedure.
// Setting the status builds a string and can itself throw when memory is short, so it has its own
// try block; the message then counts as handled.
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
    // Tested ahead of the closing flag, so the final cleanup also runs for a pane that is already
    // closing.
    if (message == WM_NCDESTROY) {
        windowDestroyed();
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
    // Drag and drop has to be detached while the window handle is still valid. The message then
    // goes on to the default handling with the others.
    if (message == WM_DESTROY) detachDragAndDrop();
    if (message == WM_DESTROY || closing) return DefSubclassProc(hwnd, message, wParam, lParam);
    // Mouse positions in layout pixels, so that every control answers where it is drawn.
    const int x = layoutCoordinate(GET_X_LPARAM(lParam), scale);
    // Both coordinates are computed for every message but mean something just for mouse messages
    // with client positions; the wheel reports screen positions and converts its own.
    const int y = layoutCoordinate(GET_Y_LPARAM(lParam), scale);
    switch (message) {
        case WM_PAINT:
            paint();
            return 0;
        case WM_SETCURSOR:
            // Outside the client area the default handling picks the cursor.
            if (LOWORD(lParam) != HTCLIENT) break;
            return setCursor();
        case WM_ERASEBKGND:
            // Claims the background as erased, which avoids a flash before the frame is drawn.
            return 1;
        case WM_CTLCOLOREDIT:
            if (entryWindow == nullptr || reinterpret_cast<HWND>(lParam) != entryWindow) break;
            return entryColours.answerColourMessage(reinterpret_cast<HDC>(wParam));
        case WM_COMMAND:
            // Closing the entry here would destroy the edit control while it is still handling its
            // loss of focus, so the work is posted for later. The handle travels along to tell
            // which box the message was about.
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
            // A button release without a press that began on a control has nothing to finish.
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
            // Closing the entry may run a commit, so the window is tested again before it takes
            // back the keyboard focus.
            if (window != nullptr) SetFocus(window);
            return 0;
        case WM_DPICHANGED:  // forwarded by an owner that gets it as a top-level window
            followDpi(LOWORD(wParam));
            return 0;
        case WM_DPICHANGED_AFTERPARENT:
            // This message carries no DPI value of its own, so the parent is asked.
            followDpi(windowDpi(GetParent(hwnd)));
            return 0;
        case entryLostFocusMessage:
            // By the time the posted message arrives, Enter may have closed the box or another may
            // have opened. The comparison drops such late messages; otherwise losing the focus
            // commits the text.
            if (entryWindow != nullptr && reinterpret_cast<HWND>(lParam) == entryWindow) closeEntry(true);
            return 0;
        default:
            break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}


// Gathers the pane's display state into one PaneLook and hands it to the painter along with the
// engine model and the waveform cache.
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
    // A null instance loads the shared system cursors, which do not have to be destroyed.
    SetCursor(LoadCursorW(nullptr, shape));
    // A true result tells Windows that the cursor is set and stops further handling.
    return true;
}

bool Pane::turnWheel(WPARAM wParam, LPARAM lParam) {
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // on the screen
    // Wheel positions arrive in screen pixels, so they go through client pixels to layout pixels
    // before the controls can match them. A false result passes the message on.
    ScreenToClient(window, &at);
    const bool fine = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0;
    return controls.wheel(layoutCoordinate(at.x, scale), layoutCoordinate(at.y, scale),
                          GET_WHEEL_DELTA_WPARAM(wParam), fine, paneTickCount());
}

// Runs on the timer, or from paint when there is no timer, and asks for the smallest repaint that
// shows what changed. The wheel pause comes before the snapshot, so a change it makes is noticed
// in the same pass.
void Pane::refresh() {
    controls.wheelPause(paneTickCount());
    const tl::ViewSnapshot snapshot = tl::viewSnapshot(model);
    // Expiry is settled before the comparison, because a vanished message calls for a repaint even
    // if the engine has not changed.
    const bool expired = status.expire(paneTickCount());
    switch (shown.run(snapshot, model, expired)) {
        case Repaint::whole:
            invalidate();
            break;
        case Repaint::barLane: {
            // The lane is stored in layout pixels and must be scaled, or at 200 percent the wrong
            // part of the window would be redrawn.
            const RECT lane = windowRect(barLaneRect, scale);
            InvalidateRect(window, &lane, FALSE);
            break;
        }
        case Repaint::nothing:
            break;
    }
}

void Pane::setStatus(std::string text) {
    // The time is stored with the text so that refresh can tell when it has expired.
    status.set(std::move(text), paneTickCount());
    invalidate();
}

void Pane::withdrawStatus(std::string_view text) {
    // Repaints if the withdrawal took effect, so another message on show is left alone.
    if (status.withdraw(text)) invalidate();
}

}  // namespace morvwin
