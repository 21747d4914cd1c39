// morv-shot: paints the editor in named states through the GDI+ frame path and writes PNG files.
//   morv-shot FOLDER [--time FRAMES] [STATE...]
// With no state every state is painted. --time also reports the median of FRAMES warm-cache
// frames of the first state, each a full WM_PAINT through the frame procedure.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

#include "editor/frame.h"
#include "editor/layout.h"
#include "tools/morv-shot/editor_states.h"
#include "tools/morv-shot/png_writer.h"

namespace {

using morvshot::EditorState;

// The window keeps a bare pointer to this, so it must outlive the window. The cache stays with it
// from one paint to the next, which is what makes the timed frames warm.
struct Shot {
    EditorState state;
    morvwin::WaveCache cache;
};

LRESULT CALLBACK shotWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Still null for messages sent during CreateWindowExW, which therefore go to the default
    // procedure.
    auto* shot = reinterpret_cast<Shot*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_PAINT && shot) {
        morvwin::paintFrame(window, *shot->state.engine, shot->cache, shot->state.look);
        return 0;
    }
    // Claims the background is already erased, so Windows does not fill it before the paint.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* windowClass() {
    // The static initialiser runs once, so the class is registered a single time however many
    // states are painted.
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
HBITMAP capture(HWND window) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = morvwin::frameWidth;
    // A negative height makes the rows run from top to bottom.
    info.bmiHeader.biHeight = -morvwin::frameHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, morvwin::frameWidth, morvwin::frameHeight, source, 0, 0, SRCCOPY);
    // The bitmap has to leave the device context before GDI+ may read it, and before the context
    // is deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(window, source);
    // The caller owns the bitmap and must delete it.
    return bitmap;
}

// Handles what is queued and returns without waiting for more.
void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Needs at least one frame, because the middle element is read without a check; paintState calls
// it only for counts above zero.
double medianFrameMs(HWND window, int frames) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        InvalidateRect(window, nullptr, FALSE);
        QueryPerformanceCounter(&start);
        // Sends WM_PAINT straight to the window procedure and returns when it is done, so the two
        // counter readings enclose one whole paint. Without the invalidation above there would be
        // nothing to paint.
        UpdateWindow(window);
        QueryPerformanceCounter(&end);
        // Ticks to milliseconds: 25,000 ticks at 10,000,000 per second are 2.5 ms.
        times.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
    }
    std::sort(times.begin(), times.end());
    // An even count takes the upper of the two middle values: with 4 frames, the third smallest.
    return times[times.size() / 2];
}

bool paintState(const morvshot::StateEntry& entry, const std::wstring& folder, int timedFrames) {
    // Built before the window exists, so an exception from the builder leaves no window behind.
    Shot shot{entry.make(), {}};
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, windowClass(), L"MORV TESK 1.0", WS_POPUP, 0, 0,
                                  morvwin::frameWidth, morvwin::frameHeight, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) return false;
    // Has to precede the first paint, since the window procedure paints only once it finds this
    // pointer.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shot));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    pump();
    // Forces one full paint right before the copy, whatever the pumped messages have already
    // drawn.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    HBITMAP bitmap = capture(window);
    // Widens the name character by character, which is correct only while state names are plain
    // ASCII.
    const std::wstring path =
        folder + L"\\editor-" + std::wstring(entry.name.begin(), entry.name.end()) + L".png";
    const bool saved = bitmap && morvshot::writePng(bitmap, path);
    if (bitmap) DeleteObject(bitmap);
    std::wprintf(saved ? L"wrote %ls\n" : L"FAILED %ls\n", path.c_str());
    // Timed after the capture, when earlier paints have already gone through the same cache.
    if (saved && timedFrames > 0)
        std::wprintf(L"%hs: median of %d warm-cache frames through GDI+: %.3f ms\n",
                     std::string(entry.name).c_str(), timedFrames, medianFrameMs(window, timedFrames));
    // The window goes while the Shot it points to is still alive; the pump then clears messages
    // left in the queue.
    DestroyWindow(window);
    pump();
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
        // Text that is not a number reads as 0 and negatives are raised to 0, which turns timing
        // off.
        if (std::wcscmp(argv[i], L"--time") == 0 && i + 1 < argc)
            timedFrames = std::max(0, _wtoi(argv[++i]));
        else
            wanted.emplace_back(argv[i]);
    }
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // Has to succeed before the first state, as both the frame painting and the PNG encoder depend
    // on GDI+.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fwprintf(stderr, L"morv-shot: GDI+ did not start\n");
        return 1;
    }
    int failures = 0;
    bool first = true;
    // Goes through the table, so pictures appear in its order and not in that of the arguments.
    for (const morvshot::StateEntry& entry : morvshot::editorStates()) {
        const std::wstring name(entry.name.begin(), entry.name.end());
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
        try {
            // A state that fails or throws is counted, and the remaining ones are still painted.
            if (!paintState(entry, folder, first ? timedFrames : 0)) ++failures;
        } catch (const std::exception& error) {
            std::fwprintf(stderr, L"morv-shot: %ls: %hs\n", name.c_str(), error.what());
            ++failures;
        }
        // Cleared even after a failure, so the timing does not move on to the next state.
        first = false;
    }
    // Every bitmap and window has been released inside paintState by this point.
    Gdiplus::GdiplusShutdown(token);
    return failures == 0 ? 0 : 1;
}
