// The Pane's display scale: set by its owner, or taken from the DPI of its parent's monitor.
#include <windows.h>

#include <cmath>

#include "editor/layout.h"
#include "editor/pane_win.h"
#include "editor/view_scale.h"

namespace morvwin {

namespace {

using DpiForWindow = UINT(WINAPI*)(HWND);

// GetDpiForWindow arrived with Windows 10; earlier systems draw at 96 DPI.
DpiForWindow dpiForWindow() {
    // Resolved by name at run time, so the program still loads where user32.dll lacks the
    // function. The static keeps the answer, null included, for all later calls.
    static const auto found = [] {
        HMODULE user = GetModuleHandleW(L"user32.dll");
        FARPROC address = user != nullptr ? GetProcAddress(user, "GetDpiForWindow") : nullptr;
        return reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(address));
    }();
    return found;
}

}  // namespace

// Rounds outward, so a pixel that the box covers only in part is still included: at 1.25,
// barLaneRect's 34..910 by 211..302 becomes 42..1138 by 263..378.
RECT windowRect(const Rect& box, double scale) {
    return {static_cast<LONG>(std::floor(box.x * scale)), static_cast<LONG>(std::floor(box.y * scale)),
            static_cast<LONG>(std::ceil((box.x + box.w) * scale)),
            static_cast<LONG>(std::ceil((box.y + box.h) * scale))};
}

unsigned windowDpi(HWND window) noexcept {
    const DpiForWindow lookUp = dpiForWindow();
    const UINT dpi = lookUp != nullptr && window != nullptr ? lookUp(window) : 0;
    return dpi != 0 ? dpi : baseDpi;
}

bool setPaneScale(Pane* pane, double factor) noexcept {
    if (pane == nullptr || pane->closing || !isScaleFactor(factor)) return false;
    // Set even when the factor equals the current scale, since it is this flag that makes
    // followDpi ignore later DPI values.
    pane->scaleSet = true;
    pane->applyScale(factor);
    return true;
}

double paneScale(const Pane* pane) noexcept {
    return pane != nullptr ? pane->scale : minScaleFactor;
}

void Pane::followDpi(unsigned dpi) {
    if (!scaleSet) applyScale(scaleForDpi(dpi));
}

void Pane::applyScale(double factor) {
    if (factor == scale) return;
    scale = factor;
    if (window == nullptr) return;
    // scale is stored before this call because SetWindowPos sends its size messages before it
    // returns, and a handler run by them must see the new factor.
    SetWindowPos(window, nullptr, 0, 0, scaledLength(frameWidth, scale), scaledLength(frameHeight, scale),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    invalidate();
}

}  // namespace morvwin
