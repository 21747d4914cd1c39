// A visible top-level window to hold editor windows, and message helpers, for the tests that
// drive a real editor window under Wine.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/engine.h"

namespace wintest {

inline HWND makeParent(bool visible = true) {
    return CreateWindowExW(0, L"STATIC", L"", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, 940, 672, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Dispatches everything that is waiting for this thread.
inline void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

inline LRESULT send(HWND window, UINT message, int x, int y, WPARAM keys = 0) {
    return SendMessageW(window, message, keys, MAKELPARAM(x, y));
}

inline void click(HWND window, int x, int y) {
    send(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    send(window, WM_LBUTTONUP, x, y);
}

// Waits until the worker has rendered what the settings ask for.
inline bool waitForRender(const tl::Engine& engine) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const tl::ViewSnapshot snapshot = tl::viewSnapshot(engine);
        if (!snapshot.rendering && snapshot.loop != nullptr) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The window's pending update area as a box; empty when nothing is to be repainted.
inline RECT updateBox(HWND window) {
    RECT box{};
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(window, region, FALSE) != NULLREGION) GetRgnBox(region, &box);
    DeleteObject(region);
    return box;
}

inline bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// GDI objects of this process. Wine answers GetGuiResources with 0, so there the handle table
// is probed instead: it takes a handle's index alone, without its generation.
inline unsigned gdiObjectCount() {
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported != 0) return reported;
    unsigned count = 0;
    for (UINT_PTR index = 1; index < 0x10000; ++index)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++count;
    return count;
}

// USER objects of this process, or, where GetGuiResources answers 0, this thread's windows.
inline unsigned userObjectCount() {
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (reported != 0) return reported;
    unsigned count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND top, LPARAM counter) -> BOOL {
            auto& n = *reinterpret_cast<unsigned*>(counter);
            ++n;
            EnumChildWindows(
                top,
                [](HWND, LPARAM inner) -> BOOL {
                    ++*reinterpret_cast<unsigned*>(inner);
                    return TRUE;
                },
                counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace wintest
