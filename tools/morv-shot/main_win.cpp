// morv-shot: paints the editor in named states through the GDI+ frame path and writes PNG files.
//   morv-shot FOLDER [--time FRAMES] [STATE...]
// With no state every state is painted. The default state is also painted at twice the size,
// as a 200 % display shows it, into "editor-default@2x.png". --time also reports the median of
// FRAMES warm-cache frames of the first state, each a full WM_PAINT through the frame procedure.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

#include "editor/frame_win.h"
#include "editor/layout.h"
#include "editor/view_scale.h"
#include "tools/morv-shot/editor_states_win.h"
#include "tools/morv-shot/png_writer_win.h"

namespace {

using shot::EditorState;

// The window keeps a bare pointer to this, so it must outlive the window. The cache stays with the
// state across frames, which is what makes repeated paints warm.
struct Shot {
    EditorState state;
    morvwin::WaveCache cache;
};

LRESULT CALLBACK shotWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for the messages that arrive while CreateWindowExW is still running, because the
    // pointer is stored only afterwards; those take the default path.
    auto* shot = reinterpret_cast<Shot*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_PAINT && shot) {
        morvwin::paintFrame(window, *shot->state.engine, shot->cache, shot->state.look);
        return 0;
    }
    // Reports the background as erased, so Windows does not fill it before the frame is painted.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* windowClass() {
    // The static initialiser registers the class on the first call only; a second registration of
    // the same name would fail. If registering fails, paintState sees it as a window that cannot
    // be created.
    static const wchar_t* name = [] {
        WNDCLASSW type{};
        type.lpfnWndProc = shotWindow;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"MORV.TESK.Shot";
        type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        RegisterClassW(&type);
        return L"MORV.TESK.Shot";
    }();
    return name;
}

// The window's pixels, copied from its device context after it painted.
HBITMAP capture(HWND window, int width, int height) {
    // The caller owns the returned bitmap and must delete it; null means that it could not be
    // created.
    HBITMAP bitmap = shot::pictureBitmap(width, height);
    if (!bitmap) return nullptr;
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory context before the context is deleted and before GDI+
    // reads it.
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return bitmap;
}

void pump() {
    // Handles what is queued now and returns as soon as the queue is empty; it does not wait for
    // messages.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// The median of `frames` timed runs of `draw`, in milliseconds.
template <typename Draw>
double medianMs(int frames, Draw&& draw) {
    // Needs at least one frame, since the last line indexes into the times; both callers test for
    // that.
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        QueryPerformanceCounter(&start);
        draw();
        QueryPerformanceCounter(&end);
        // Ticks divided by ticks per second, times 1000: 25,000 ticks at 10,000,000 per second are
        // 2.5 ms.
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle values: of 4 runs it takes the third
    // smallest.
    return times[times.size() / 2];
}

// "editor-<name>.png", with "@2x" before the extension at scale 2.
std::wstring picturePath(const std::wstring& folder, std::string_view name, int scale) {
    return folder + L"\\editor-" + std::wstring(name.begin(), name.end()) +
           (scale == 1 ? L"" : L"@" + std::to_wstring(scale) + L"x") + L".png";
}

bool save(HBITMAP bitmap, const std::wstring& path) {
    // A null bitmap is reported as a failure, so paintState can hand over the result of capture
    // unchecked.
    const bool saved = bitmap && shot::writePng(bitmap, path);
    std::wprintf(saved ? L"wrote %ls\n" : L"FAILED %ls\n", path.c_str());
    return saved;
}

bool paintState(const shot::StateEntry& entry, const std::wstring& folder, int timedFrames) {
    Shot shot{entry.make(), {}};
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass(), L"MORV TESK 1.0", WS_POPUP, 0, 0,
                                  morvwin::frameWidth, morvwin::frameHeight, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) return false;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shot));
    // Shows the window without taking the focus from whatever the user is working in.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    pump();
    // UpdateWindow sends WM_PAINT straight to the window procedure and returns after it, so the
    // capture below finds a complete frame. Without the invalidation there might be nothing left
    // to paint.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    HBITMAP bitmap = capture(window, morvwin::frameWidth, morvwin::frameHeight);
    const bool saved = save(bitmap, picturePath(folder, entry.name, 1));
    if (bitmap) DeleteObject(bitmap);
    // Timed after the picture was taken, when the earlier paints have already filled the cache.
    if (saved && timedFrames > 0)
        std::wprintf(L"%hs at 1x: median of %d warm-cache frames through GDI+: %.3f ms\n",
                     std::string(entry.name).c_str(), timedFrames, medianMs(timedFrames, [&] {
                         InvalidateRect(window, nullptr, FALSE);
                         UpdateWindow(window);
                     }));
    // Destroyed while shot is still alive, because the window procedure reaches it through the
    // stored pointer.
    DestroyWindow(window);
    pump();
    return saved;
}

// A picture larger than the screen: the frame procedure draws straight into a bitmap, as it
// draws into a window's context.
bool paintScaled(const shot::StateEntry& entry, const std::wstring& folder, int timedFrames, int scale) {
    Shot shot{entry.make(), {}};
    // Must match the bitmap size computed below, so it is set before anything is drawn.
    shot.state.look.scale = scale;
    const int width = morvwin::scaledLength(morvwin::frameWidth, scale);
    const int height = morvwin::scaledLength(morvwin::frameHeight, scale);
    HBITMAP bitmap = shot::pictureBitmap(width, height);
    if (!bitmap) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const auto draw = [&] { morvwin::drawFrame(memory, *shot.state.engine, shot.cache, shot.state.look); };
    draw();
    // GDI may hold drawing calls back in a batch; this completes them before the bitmap's pixels
    // are read.
    GdiFlush();
    SelectObject(memory, previous);
    const bool saved = save(bitmap, picturePath(folder, entry.name, scale));
    if (saved && timedFrames > 0) {
        // Saving needed the bitmap out of the context, so it is selected again for the timed
        // frames and taken out once more before the clean-up.
        previous = SelectObject(memory, bitmap);
        std::wprintf(L"%hs at %dx: median of %d warm-cache frames through GDI+: %.3f ms\n",
                     std::string(entry.name).c_str(), scale, timedFrames, medianMs(timedFrames, draw));
        SelectObject(memory, previous);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    return saved;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: morv-shot FOLDER [--time FRAMES] [STATE...]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    int timedFrames = 0;
    std::vector<std::wstring> wanted;
    for (int i = 2; i < argc; ++i) {
        // Text that is not a number reads as 0 and negative values are raised to 0; both mean no
        // timing.
        if (std::wcscmp(argv[i], L"--time") == 0 && i + 1 < argc)
            timedFrames = std::max(0, _wtoi(argv[++i]));
        else
            wanted.emplace_back(argv[i]);
    }
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // GDI+ must run before the first paint and until the last one. Each Shot is local to its paint
    // function, so its cache is gone before the shutdown below.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fwprintf(stderr, L"morv-shot: GDI+ did not start\n");
        return 1;
    }
    int failures = 0;
    bool first = true;
    for (const shot::StateEntry& entry : shot::editorStates()) {
        const std::wstring name(entry.name.begin(), entry.name.end());
        // With no names given every state passes; otherwise only exact matches do.
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
        // A state that throws, for instance because its render timed out, counts as one failure
        // and the next states are still painted.
        try {
            if (!paintState(entry, folder, first ? timedFrames : 0)) ++failures;
            if (entry.name == "default" && !paintScaled(entry, folder, first ? timedFrames : 0, 2)) ++failures;
        } catch (const std::exception& error) {
            std::fwprintf(stderr, L"morv-shot: %ls: %hs\n", name.c_str(), error.what());
            ++failures;
        }
        // Reached only by states that were tried, not by those skipped above, so the timing goes
        // to the first requested state even if it failed.
        first = false;
    }
    Gdiplus::GdiplusShutdown(token);
    return failures == 0 ? 0 : 1;
}
