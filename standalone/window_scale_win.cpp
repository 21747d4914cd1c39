/*
 * Computes the main window's outer size from a scale and a DPI, and applies it when Windows asks
 * for size limits or reports a new DPI. The newer DPI functions are looked up once each, and a
 * fallback answers where one is absent or fails.
 */
#include "standalone/window_scale_win.h"

#include <algorithm>

#include "editor/pane_win.h"
#include "editor/view_scale.h"
#include "standalone/main_window_win.h"

namespace {

// Functions of Windows 10 and later, looked up so that the program still starts without them.
template <typename Function>
Function user32Function(const char* name) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    FARPROC address = user != nullptr ? GetProcAddress(user, name) : nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

unsigned startupDpi() {
    static const auto dpiForSystem = user32Function<UINT(WINAPI*)()>("GetDpiForSystem");
    const UINT dpi = dpiForSystem != nullptr ? dpiForSystem() : 0;
    return dpi != 0 ? dpi : morvwin::baseDpi;
}

RECT mainWindowRect(unsigned dpi) {
    return mainWindowRect(morvwin::scaleForDpi(dpi), dpi);
}

// The scale sizes the client area and frameDpi the caption and frame, as the editor's scale may
// differ from the window's DPI. A scale of 1.5 gives a client area of 1410 x 1008.
RECT mainWindowRect(double scale, unsigned frameDpi) {
    static const auto adjustForDpi =
        user32Function<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, morvwin::scaledLength(mainClientWidth, scale),
               morvwin::scaledLength(mainClientHeight, scale)};
    if (adjustForDpi == nullptr || !adjustForDpi(&outer, mainWindowStyle, FALSE, 0, frameDpi))
        AdjustWindowRectEx(&outer, mainWindowStyle, FALSE, 0);
    return outer;
}

void keepFullSize(HWND window, MINMAXINFO& limits, const morvwin::Pane* editor) {
    const unsigned dpi = morvwin::windowDpi(window);
    const double scale = editor != nullptr ? morvwin::paneScale(editor) : morvwin::scaleForDpi(dpi);
    const RECT outer = mainWindowRect(scale, dpi);
    // Only ever raised: a limit of 1300 becomes 1430 for a window that wide, and a larger limit
    // stays.
    limits.ptMaxTrackSize.x = std::max<LONG>(limits.ptMaxTrackSize.x, outer.right - outer.left);
    limits.ptMaxTrackSize.y = std::max<LONG>(limits.ptMaxTrackSize.y, outer.bottom - outer.top);
}

void followDpiChange(HWND window, WPARAM wParam, const RECT& suggested, morvwin::Pane* editor) {
    // The editor first, so that the window may grow to the editor's new size.
    if (editor != nullptr && editor->windowHandle() != nullptr)
        SendMessageW(editor->windowHandle(), WM_DPICHANGED, wParam, 0);
    // SendMessageW returns only after the editor has handled the change, so keepFullSize works
    // from its current scale here.
    SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
