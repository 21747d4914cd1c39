/*
 * Turns Windows messages for the main window into actions on the StandaloneHost behind it.
 * createMainWindow passes the host as the creation parameter, WM_NCCREATE stores it in the
 * window's user data, and later messages fetch it from there. Closing destroys the editor, then
 * the window, and the posted quit message ends the message loop. The class must be registered
 * before a window is created.
 */
#include "standalone/main_window_win.h"

#include "editor/pane_win.h"
#include "standalone/message_boxes_win.h"
#include "standalone/standalone_host_win.h"
#include "standalone/window_placement.h"
#include "standalone/window_scale_win.h"

namespace {

constexpr WORD iconId = 1;

// Null until WM_NCCREATE has run and again after WM_NCDESTROY, so callers check it.
StandaloneHost* hostOf(HWND window) {
    return reinterpret_cast<StandaloneHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_CLOSE:
            if (StandaloneHost* host = hostOf(window); host != nullptr && host->editor != nullptr) {
                morvwin::destroyPane(host->editor);  // stops the preview
                // Cleared so that later messages and the teardown do not touch a destroyed pane.
                host->editor = nullptr;
            }
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        // Windows sends this before WM_NCCREATE too, when no host is stored yet; keepFullSize then
        // works from the window's DPI.
        case WM_GETMINMAXINFO:
            keepFullSize(window, *reinterpret_cast<MINMAXINFO*>(lParam),
                         hostOf(window) != nullptr ? hostOf(window)->editor : nullptr);
            return 0;
        case WM_DPICHANGED:
            followDpiChange(window, wParam, *reinterpret_cast<const RECT*>(lParam),
                            hostOf(window) != nullptr ? hostOf(window)->editor : nullptr);
            return 0;
        case WM_SETFOCUS:  // the editor's keys work without a click into it first
            if (StandaloneHost* host = hostOf(window); host != nullptr && host->editor != nullptr)
                SetFocus(host->editor->windowHandle());
            return 0;
        // Posted by the service thread, so the editor is marked here on the window's own thread.
        case WaveOutput::failureNotice:
            if (StandaloneHost* host = hostOf(window); host != nullptr && host->editor != nullptr)
                host->editor->markPreviewUnavailable();
            showAudioUnavailable(window);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

bool registerMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = &mainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(iconId));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = mainWindowClass;
    return RegisterClassExW(&windowClass) != 0;
}

// Works only once the windows of the class are destroyed.
void unregisterMainWindowClass(HINSTANCE instance) {
    UnregisterClassW(mainWindowClass, instance);
}

// The host must outlive the window, which keeps the bare pointer.
HWND createMainWindow(HINSTANCE instance, StandaloneHost& host) {
    const RECT outer = mainWindowRect(startupDpi());
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // Stays all zero if the query fails, which puts the window at (0, 0). A 960 x 720 window in a
    // 1920 x 1040 area at (0, 0) starts at (480, 160).
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const ScreenPoint origin = centredIn({work.left, work.top, work.right, work.bottom}, width, height);
    return CreateWindowExW(0, mainWindowClass, mainWindowTitle, mainWindowStyle, origin.x, origin.y, width,
                           height, nullptr, nullptr, instance, &host);
}

int startupShowCommand() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    // wShowWindow holds a value only when the flag is set.
    return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
}
