// What the controls ask of the editor window: dropped files, the text-entry box, the mouse and
// the keyboard state, the open dialog and the exports.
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

namespace {

// Windows identifies a subclass by procedure and id together, so installing and removing must use
// the same pair.
constexpr UINT_PTR entrySubclassId = 1;

// The typed text as the number parser sees it; anything beyond ASCII cannot be part of a number.
std::string narrow(const wchar_t* text) {
    std::string out;
    for (; *text != L'\0'; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

}  // namespace
void Pane::showDragHighlight(bool show) {
    // Drag notices can still arrive while the window is going away; they are ignored then.
    if (closing || window == nullptr) return;
    dragHighlight = show;
    invalidate();
}

bool Pane::receiveDroppedFile(const std::wstring& path) {
    return loadDroppedFile(path);
}

bool Pane::loadDroppedFile(const std::wstring& path) {
    // enter and leave bracket the whole load and must stay balanced, so the exception path calls
    // leave too before passing the exception on. The callbacks capture this Pane and check whether
    // it is closing.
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
    // With a sink, a shell drop takes the same path as other dropped files, including the status
    // messages. Without one, an empty path means there is nothing to load.
    if (sink != nullptr) {
        loadDroppedFile(shellDroppedFile(drop));
        return;
    }
    const std::wstring path = standaloneDroppedFile(drop);
    if (!path.empty()) controls.loadSample(path);
}

void Pane::markPreviewUnavailable() {
    controls.setPreviewUnavailable();
    // Clears the preview flag as well, so the engine is not left marked as previewing with no
    // output to play it.
    model.preview.store(0);
    invalidate();
}

void Pane::invalidate() {
    // FALSE asks for no background erase, as each frame paints its own background.
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
}

void Pane::focusWindow() {
    SetFocus(window);
}

void Pane::captureMouse() {
    SetCapture(window);
}

void Pane::releaseMouse() {
    // ReleaseCapture acts on whichever window of the thread holds the mouse, so ownership is
    // checked first.
    if (window != nullptr && GetCapture() == window) ReleaseCapture();
}

bool Pane::requestLeaveNotice() {
    // Windows grants one leave notice per request, so it has to be asked for again after each
    // WM_MOUSELEAVE.
    TRACKMOUSEEVENT request{sizeof request, TME_LEAVE, window, 0};
    return TrackMouseEvent(&request) != FALSE;
}

bool Pane::shiftHeld() {
    // The high bit of the key state means "down", which makes the signed result negative.
    return GetKeyState(VK_SHIFT) < 0;
}

// Puts a real edit control over the painted one: 24 layout pixels tall, centred vertically and
// inset by 3 on each side, then converted to window pixels. The member entryWindow is set last, so
// a failed attempt leaves it untouched.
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
    // Selects the whole text, so typing replaces the old value.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    entryWindow = edit;
}

LRESULT CALLBACK Pane::entryProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;  // 0x84: Enter and Escape reach the box in a dialog
        case WM_KEYDOWN:
            if (wParam != VK_RETURN && wParam != VK_ESCAPE) break;
            // The parent closes the entry during this call, which destroys this very window.
            // Nothing may use hwnd afterwards, hence the direct return.
            SendMessageW(GetParent(hwnd), commitOrCancelMessage, wParam == VK_RETURN ? 1 : 0, 0);
            return 0;
        case WM_CHAR:
            // Enter and Escape were dealt with as key presses; a single-line edit control would
            // beep at their characters.
            if (wParam == 13 || wParam == 27) return 0;
            break;
        case WM_NCPAINT:
            EntryColours::paintFrame(hwnd);
            return 0;
        case WM_NCDESTROY:
            // A subclass must be removed before its window is gone, and this is the last message
            // the window gets.
            RemoveWindowSubclass(hwnd, entryProc, entrySubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void Pane::closeEntry(bool commit) {
    if (entryWindow == nullptr) return;
    // Cleared before the window is destroyed, because losing the focus notifies the parent, which
    // would otherwise find the entry still open and close it again. The text has to be read before
    // DestroyWindow.
    HWND edit = std::exchange(entryWindow, nullptr);
    wchar_t text[entryReadCharacters + 1] = {};
    GetWindowTextW(edit, text, entryReadCharacters + 1);
    DestroyWindow(edit);
    if (!commit || closingOrGone()) return;
    controls.commitEntry(narrow(text));
}

void Pane::browseForSample() {
    const std::wstring path = chooseSampleFile(window);
    // The window can close while the dialog is open, so its state is tested again after the
    // choice.
    if (!path.empty() && !closingOrGone()) controls.loadSample(path);
}

morvwin::ExportEditor Pane::exportEditor() {
    // The two callbacks hold this Pane by pointer, so the result must not outlive it.
    return {model, window, SUCCEEDED(oleResult), [this] { return !closingOrGone(); },
            [this](const std::string& text) { setStatus(text); }};
}

void Pane::saveWav() {
    morvwin::saveWav(exportEditor());
}

void Pane::startDragExport() {
    // A named local, so that it lasts until dragExport returns. As an unnamed temporary it would
    // end before the drag began.
    const drop::OwnDrag ownDrag(dropSupport);
    morvwin::dragExport(exportEditor());
}


}  // namespace morvwin
