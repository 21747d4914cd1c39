// The program's modes, in-process with a test device and as the built file in child processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "editor/control_id.h"
#include "editor/layout.h"
#include "fake_wave_device_win.h"
#include "standalone/main_window_win.h"
#include "standalone/standalone_host_win.h"
#include "standalone/window_placement.h"
#include "test_paths.h"
#include "windows_support_win.h"

namespace {

using namespace std::chrono_literals;
using namespace standalonetest;

// Where to click the Standalone layout's Preview button.
POINT previewPoint() {
    const morvwin::Rect r = morvwin::controlRect(morvwin::control::preview, false);
    return {static_cast<LONG>(r.x + r.w / 2), static_cast<LONG>(r.y + r.h / 2)};
}

// The editor fills the client area, takes shell drops and carries no drop-ready property.
void expectStandaloneEditor(HWND window) {
    const HWND editor = editorOf(window);
    ASSERT_NE(editor, nullptr);
    RECT r{};
    GetWindowRect(editor, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 940);
    EXPECT_EQ(r.bottom, 672);
    EXPECT_TRUE((GetWindowLongPtrW(editor, GWL_STYLE) & WS_CHILD) != 0);
    EXPECT_TRUE((GetWindowLongPtrW(editor, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0);
    EXPECT_EQ(GetPropW(editor, L"MORV.TESK.DropReady.104"), nullptr);
    EXPECT_EQ(GetPropW(window, L"MORV.TESK.DropReady.104"), nullptr);
}

int runInProcess(const wchar_t* commandLine, WaveDevice& device) {
    return runStandalone(commandLine, GetModuleHandleW(nullptr), device);
}

// Counts the windows the thread creates while it lives: the checks create none.
class WindowCreations {
  public:
    WindowCreations() {
        count = 0;
        hook = SetWindowsHookExW(WH_CBT, &WindowCreations::onEvent, nullptr, GetCurrentThreadId());
    }
    ~WindowCreations() { UnhookWindowsHookEx(hook); }
    static int made() { return count; }

  private:
    static LRESULT CALLBACK onEvent(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) ++count;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline int count = 0;
    HHOOK hook = nullptr;
};

TEST(Checks, TheHookSeesWindows) {
    WindowCreations creations;
    const HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    DestroyWindow(window);
    EXPECT_EQ(WindowCreations::made(), 1);
}

TEST(Checks, RenderCheckPassesWithoutOpeningTheDevice) {
    FakeWaveDevice device;
    WindowCreations creations;
    EXPECT_EQ(runInProcess(L"standalone.exe --render-check", device), exitcode::success);
    EXPECT_EQ(WindowCreations::made(), 0);
    EXPECT_EQ(device.formatsTried.size(), 0u);
    EXPECT_EQ(device.opens.load(), 0);
}

TEST(Checks, DeviceCheckCodes) {
    struct Case {
        const char* name;
        std::vector<DWORD> refusedRates;
        FakeWaveDevice::Completion completion;
        int expected;
    };
    const Case cases[] = {
        {"no device", {48000, 44100}, FakeWaveDevice::Completion::silent, exitcode::noDevice},
        {"buffers never finish", {}, FakeWaveDevice::Completion::never, exitcode::noBufferRefilled},
        {"buffers finish", {}, FakeWaveDevice::Completion::silent, exitcode::success},
        {"44.1 kHz only", {48000}, FakeWaveDevice::Completion::signalled, exitcode::success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWaveDevice device;
        device.refusedRates = c.refusedRates;
        device.completion = c.completion;
        WindowCreations creations;
        EXPECT_EQ(runInProcess(L"standalone.exe --device-check", device), c.expected);
        EXPECT_EQ(WindowCreations::made(), 0);
        EXPECT_EQ(device.closes.load(), device.opens.load());  // closed before the engine went
    }
}

// A normal run whose device stops taking buffers after a while: one information box, and the
// window stays up and answers until it is closed.
TEST(NormalRun, ARefusingDeviceShowsOneBoxAndTheProgramKeepsRunning) {
    FakeWaveDevice device;
    device.completion = FakeWaveDevice::Completion::signalled;
    device.acceptedWrites = 400;
    std::atomic<bool> sawWindow{false}, sawBox{false}, sawSecondBox{false}, stayedAlive{false};
    std::wstring boxText, title;
    std::atomic<HWND> mainWindow{nullptr};
    std::thread driver([&] {
        const DWORD self = GetCurrentProcessId();
        const HWND window = waitForTopLevel(
            self, [](HWND w) { return className(w) == mainWindowClass; }, 10s);
        mainWindow = window;
        sawWindow = window != nullptr;
        if (window == nullptr) return;
        title = windowText(window);
        const HWND box = waitForTopLevel(self, isMessageBox, 10s);
        sawBox = box != nullptr;
        if (box != nullptr) {
            boxText = messageBoxText(box);
            EXPECT_EQ(GetWindow(box, GW_OWNER), window);
            EXPECT_EQ(windowText(box), L"MORV TESK 1.0");
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        std::this_thread::sleep_for(700ms);
        sawSecondBox = findTopLevel(self, isMessageBox) != nullptr;
        DWORD_PTR answer = 0;
        stayedAlive = IsWindow(window) &&
                      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer) != 0;
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    const int code = runInProcess(L"standalone.exe", device);
    driver.join();
    EXPECT_EQ(code, exitcode::success);
    ASSERT_TRUE(sawWindow);
    EXPECT_EQ(title, L"MORV TESK 1.0");
    ASSERT_TRUE(sawBox);
    EXPECT_EQ(boxText, audioUnavailableText);
    EXPECT_FALSE(sawSecondBox);
    EXPECT_TRUE(stayedAlive);
    EXPECT_EQ(device.refusals.load(), 1);
    EXPECT_EQ(device.closes.load(), 1);
    EXPECT_FALSE(IsWindow(mainWindow.load()));
    WNDCLASSEXW unused{};
    unused.cbSize = sizeof unused;
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), mainWindowClass, &unused));  // unregistered
}

// A class of the same name already registered: code 10 and the error box.
// A key as the main window's message loop gets it while the editor holds the focus.
void pressKey(HWND focus, WORD key) {
    const auto scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(focus, WM_KEYDOWN, key, scan | 1);
    PostMessageW(focus, WM_KEYUP, key, scan | 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
}

// The focus goes to the editor when the window opens, and Space starts and stops the preview.
TEST(NormalRun, TheEditorTakesTheFocusAndSpaceTogglesPreview) {
    FakeWaveDevice device;
    device.completion = FakeWaveDevice::Completion::signalled;
    std::atomic<bool> focused{false}, played{false}, stopped{false};
    std::thread driver([&] {
        const HWND window = waitForTopLevel(
            GetCurrentProcessId(),
            [](HWND w) { return className(w) == mainWindowClass && IsWindowVisible(w); }, 10s);
        if (window == nullptr) return;
        const HWND editor = editorOf(window);
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        focused = waitUntil(
            [&] {
                GUITHREADINFO info{};
                info.cbSize = sizeof info;
                if (GetGUIThreadInfo(thread, &info) && info.hwndFocus == editor) return true;
                // Another test program's new window may have taken the foreground meanwhile.
                SetForegroundWindow(window);
                return false;
            },
            10s);
        pressKey(editor, VK_SPACE);
        played = waitUntil([&] { return device.soundingWrites.load() > 0; }, 60s);
        pressKey(editor, VK_SPACE);
        // Stopped: a run of buffers goes by without one that sounds.
        int sounding = device.soundingWrites.load(), since = device.writes.load();
        stopped = waitUntil(
            [&] {
                if (device.soundingWrites.load() != sounding) {
                    sounding = device.soundingWrites.load();
                    since = device.writes.load();
                }
                return device.writes.load() - since >= 40;
            },
            30s);
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    const int code = runInProcess(L"standalone.exe", device);
    driver.join();
    EXPECT_EQ(code, exitcode::success);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(played) << "Space started the preview";
    EXPECT_TRUE(stopped) << "Space again stopped it";
}

// Without a device Preview shows that it cannot play, and neither a click nor Space starts it.
TEST(NormalRun, WithoutADevicePreviewShowsItIsUnavailable) {
    FakeWaveDevice device;
    device.refusedRates = {48000, 44100};
    std::atomic<bool> sawBox{false}, greyBefore{false}, greyAfter{false};
    std::atomic<COLORREF> seen{0};
    std::thread driver([&] {
        const DWORD self = GetCurrentProcessId();
        const HWND window = waitForTopLevel(
            self, [](HWND w) { return className(w) == mainWindowClass && IsWindowVisible(w); }, 10s);
        if (window == nullptr) return;
        const HWND box = waitForTopLevel(self, isMessageBox, 10s);
        sawBox = box != nullptr;
        if (box != nullptr) PostMessageW(box, WM_COMMAND, IDOK, 0);
        // Read from the screen, so keep other tests' windows from covering it; moved right, with
        // the button still on the screen, clear of the points where other programs drop drags.
        SetWindowPos(window, HWND_TOPMOST, 440, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        const HWND editor = editorOf(window);
        const morvwin::Rect button = morvwin::controlRect(morvwin::control::preview, false);
        const POINT preview = previewPoint();
        auto fillAt = [&] {
            RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            HDC dc = GetDC(editor);
            const COLORREF c = GetPixel(dc, static_cast<int>(button.x + 6), preview.y);
            ReleaseDC(editor, dc);
            seen = RGB(GetBValue(c), GetGValue(c), GetRValue(c));  // as 0xRRGGBB
            return seen.load();
        };
        greyBefore = waitUntil([&] { return fillAt() == 0x1D2024u; }, 20s);
        click(editor, preview.x, preview.y);
        // Sent, not posted, so that it has been handled before the colour is read.
        SendMessageW(editor, WM_KEYDOWN, VK_SPACE, 1);
        SendMessageW(editor, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));  // off the button, so no hover wash
        // The pointer is shared with the test programs beside this one: one may leave it over the
        // button, which then shows its hover wash over the same grey fill.
        const COLORREF after = fillAt();
        greyAfter = after == 0x1D2024u || after == 0x2C2F32u;
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    const int code = runInProcess(L"standalone.exe", device);
    driver.join();
    EXPECT_EQ(code, exitcode::success);
    EXPECT_TRUE(sawBox);
    EXPECT_TRUE(greyBefore) << std::hex << seen.load();
    EXPECT_TRUE(greyAfter) << std::hex << seen.load() << ": neither the click nor Space started it";
    EXPECT_EQ(device.opens.load(), 0);
}

TEST(NormalRun, AFailedClassRegistrationEndsWithTheErrorBox) {
    WNDCLASSEXW taken{};
    taken.cbSize = sizeof taken;
    taken.lpfnWndProc = DefWindowProcW;
    taken.hInstance = GetModuleHandleW(nullptr);
    taken.lpszClassName = mainWindowClass;
    ASSERT_NE(RegisterClassExW(&taken), 0);
    FakeWaveDevice device;
    std::wstring text, caption;
    std::thread driver([&] {
        const HWND box = waitForTopLevel(GetCurrentProcessId(), isMessageBox, 10s);
        if (box == nullptr) return;
        text = messageBoxText(box);
        caption = windowText(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(runInProcess(L"standalone.exe", device), exitcode::classFailed);
    driver.join();
    UnregisterClassW(mainWindowClass, GetModuleHandleW(nullptr));
    EXPECT_EQ(text, L"Could not open the MORV TESK editor.");
    EXPECT_EQ(caption, L"MORV TESK 1.0");
    EXPECT_EQ(device.opens.load(), 0);
}

// The window itself, in-process where its class can be read.
TEST(NormalRun, MainWindowClassStyleAndPlacement) {
    FakeWaveDevice device;  // plays silently, so no box interrupts
    std::thread driver([&] {
        const HWND window = waitForTopLevel(
            GetCurrentProcessId(),
            [](HWND w) { return className(w) == mainWindowClass && IsWindowVisible(w); }, 10s);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetClassLongPtrW(window, GCL_STYLE), 0u);
        EXPECT_EQ(reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND)),
                  GetStockObject(BLACK_BRUSH));
        EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(window, GCLP_HCURSOR)),
                  LoadCursorW(nullptr, IDC_ARROW));
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME |
                           WS_CLIPCHILDREN),
                  static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN));
        const auto extended = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
        EXPECT_EQ(extended & ~static_cast<DWORD>(WS_EX_WINDOWEDGE),
                  0u);  // the system adds the edge to captions
        RECT client{}, outer{}, work{};
        GetClientRect(window, &client);
        GetWindowRect(window, &outer);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_EQ(client.right - client.left, 940);
        EXPECT_EQ(client.bottom - client.top, 672);
        const ScreenPoint expected = centredIn({work.left, work.top, work.right, work.bottom},
                                               outer.right - outer.left, outer.bottom - outer.top);
        EXPECT_EQ(outer.left, expected.x);
        EXPECT_EQ(outer.top, expected.y);
        EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA) != 0, true);
        expectStandaloneEditor(window);
        // Silent until Preview is pressed; then the device's buffers carry the loop.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(device.soundingWrites.load(), 0);
        const POINT preview = previewPoint();
        click(editorOf(window), preview.x, preview.y);
        EXPECT_TRUE(waitUntil([&] { return device.soundingWrites.load() > 0; }, 60s));
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(runInProcess(L"standalone.exe", device), exitcode::success);
    driver.join();
}

// Moved to a 192 DPI monitor, the window takes the rectangle Windows suggests and the editor
// draws at 2x; Preview then answers where it is drawn at that scale.
TEST(NormalRun, FollowsADpiChangeWithTheSuggestedRectangle) {
    FakeWaveDevice device;
    std::thread driver([&] {
        const HWND window = waitForTopLevel(
            GetCurrentProcessId(),
            [](HWND w) { return className(w) == mainWindowClass && IsWindowVisible(w); }, 10s);
        ASSERT_NE(window, nullptr);
        RECT suggested{20, 10, 0, 0};
        RECT outer{0, 0, 1880, 1344};
        AdjustWindowRectEx(&outer, mainWindowStyle, FALSE, 0);
        suggested.right = suggested.left + outer.right - outer.left;
        suggested.bottom = suggested.top + outer.bottom - outer.top;
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
        RECT placed{}, client{}, editor{};
        GetWindowRect(window, &placed);
        GetClientRect(window, &client);
        EXPECT_EQ(std::vector<LONG>({placed.left, placed.top, placed.right, placed.bottom}),
                  std::vector<LONG>({suggested.left, suggested.top, suggested.right, suggested.bottom}));
        EXPECT_EQ(std::vector<LONG>({client.right, client.bottom}), std::vector<LONG>({1880, 1344}));
        GetClientRect(editorOf(window), &editor);
        EXPECT_EQ(std::vector<LONG>({editor.right, editor.bottom}), std::vector<LONG>({1880, 1344}));
        const POINT preview = previewPoint();
        click(editorOf(window), 2 * preview.x, 2 * preview.y);
        EXPECT_TRUE(waitUntil([&] { return device.soundingWrites.load() > 0; }, 60s));
        PostMessageW(window, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(runInProcess(L"standalone.exe", device), exitcode::success);
    driver.join();
}

// The built file, as a user starts it.
class BuiltProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!runningUnderWine()) GTEST_SKIP() << "switches the audio driver through Wine's registry";
    }
    static bool isMainWindow(HWND window) { return className(window) == mainWindowClass; }
};

TEST_F(BuiltProgram, ChecksAnswerWithTheirExitCodes) {
    {
        SCOPED_TRACE("no audio driver");
        NoAudioDriver none;
        Child render;
        ASSERT_TRUE(render.start(testpaths::standaloneExe, L"--render-check"));
        EXPECT_EQ(render.wait(30s), 0u);
        Child device;
        ASSERT_TRUE(device.start(testpaths::standaloneExe, L"--device-check"));
        EXPECT_EQ(device.wait(30s), 5u);
    }
    {
        SCOPED_TRACE("the null sink's device");
        Child device;
        ASSERT_TRUE(device.start(testpaths::standaloneExe, L"--device-check"));
        EXPECT_EQ(device.wait(30s), 0u);
    }
}

// Without a device the run tells the user once and goes on; the switch in another letter case is
// not the check. The show state comes from the start-up information.
TEST_F(BuiltProgram, NormalRunWithoutDeviceShowsTheBoxAndEndsWithZero) {
    NoAudioDriver none;
    Child child;
    ASSERT_TRUE(child.start(testpaths::standaloneExe, L"--Render-Check", SW_SHOWMINNOACTIVE));
    const HWND box = waitForTopLevel(child.process.dwProcessId, isMessageBox, 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowText(box), L"MORV TESK 1.0");
    EXPECT_EQ(messageBoxText(box), audioUnavailableText);
    const HWND window = findTopLevel(child.process.dwProcessId, isMainWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsIconic(window));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // Once the box is gone and the window's thread has answered, a second box would be up.
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(box); }, 20s));
    SendMessageW(window, WM_NULL, 0, 0);
    EXPECT_EQ(findTopLevel(child.process.dwProcessId, isMessageBox), nullptr);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(child.wait(20s), 0u);
}

TEST_F(BuiltProgram, NormalRunWithDeviceOpensTheWindowAndClosesWithZero) {
    Child child;
    ASSERT_TRUE(child.start(testpaths::standaloneExe, L""));
    const HWND window = waitForTopLevel(
        child.process.dwProcessId, [](HWND w) { return isMainWindow(w) && IsWindowVisible(w); }, 20s);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windowText(window), L"MORV TESK 1.0");
    EXPECT_FALSE(IsIconic(window));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 940);
    EXPECT_EQ(client.bottom, 672);
    expectStandaloneEditor(window);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(findTopLevel(child.process.dwProcessId, isMessageBox), nullptr);  // the device opened
    // Preview on: the button turns lime. Closing while it plays still ends with 0.
    const HWND editor = editorOf(window);
    const POINT preview = previewPoint();
    // Read from the screen, so keep other tests' windows from covering it.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const morvwin::Rect button = morvwin::controlRect(morvwin::control::preview, false);
    auto fillAt = [&] {
        RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        std::this_thread::sleep_for(100ms);
        POINT at{static_cast<LONG>(button.x + 6), preview.y};
        ClientToScreen(editor, &at);
        HDC screen = GetDC(nullptr);  // the other process's window, as the screen shows it
        const COLORREF c = GetPixel(screen, at.x, at.y);
        ReleaseDC(nullptr, screen);
        return RGB(GetBValue(c), GetGValue(c), GetRValue(c));  // as 0xRRGGBB
    };
    // The other process paints in its own time: the screen shows the colour once it has.
    COLORREF seen = 0;
    EXPECT_TRUE(waitUntil([&] { return (seen = fillAt()) == 0x2C3035u; }, 20s)) << std::hex << seen;
    click(editor, preview.x, preview.y);
    SendMessageW(editor, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));  // off the button, so no hover wash
    EXPECT_TRUE(waitUntil([&] { return (seen = fillAt()) == 0xD1F879u; }, 20s)) << std::hex << seen;
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(child.wait(20s), 0u);
}

// The prefix's display setting, 192 DPI, for programs that start while it lives. Programs that
// declare no DPI awareness, the tests among them, still see 96.
class PrefixDpi {
  public:
    explicit PrefixDpi(DWORD dpi) {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        DWORD type = 0, size = sizeof previous;
        hadValue = RegQueryValueExW(key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&previous),
                                    &size) == ERROR_SUCCESS &&
                   type == REG_DWORD;
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~PrefixDpi() {
        if (hadValue)
            RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous),
                           sizeof previous);
        else
            RegDeleteValueW(key, L"LogPixels");
        RegCloseKey(key);
    }
    PrefixDpi(const PrefixDpi&) = delete;
    PrefixDpi& operator=(const PrefixDpi&) = delete;

  private:
    HKEY key = nullptr;
    bool hadValue = false;
    DWORD previous = 0;
};

// Sizes as a per-monitor aware program sees them, not scaled back to 96 DPI for this one.
class PerMonitorThread {
  public:
    PerMonitorThread() {
        using Set = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
        set = reinterpret_cast<Set>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
        if (set != nullptr) previous = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
    ~PerMonitorThread() {
        if (set != nullptr && previous != nullptr) set(previous);
    }
    PerMonitorThread(const PerMonitorThread&) = delete;
    PerMonitorThread& operator=(const PerMonitorThread&) = delete;

  private:
    DPI_AWARENESS_CONTEXT(WINAPI* set)(DPI_AWARENESS_CONTEXT) = nullptr;
    DPI_AWARENESS_CONTEXT previous = nullptr;
};

TEST_F(BuiltProgram, AtA192DpiSettingTheClientAreaIsTwiceTheEditorsSize) {
    Child child;
    {
        const PrefixDpi dpi(192);
        ASSERT_TRUE(child.start(testpaths::standaloneExe, L""));
        // The program reads the setting as it starts; the tests that start later see the old one.
        WaitForInputIdle(child.process.hProcess, 20000);
    }
    const HWND window = waitForTopLevel(
        child.process.dwProcessId, [](HWND w) { return isMainWindow(w) && IsWindowVisible(w); }, 20s);
    ASSERT_NE(window, nullptr);
    const PerMonitorThread perMonitor;
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(std::vector<LONG>({client.right, client.bottom}), std::vector<LONG>({1880, 1344}));
    const HWND editor = editorOf(window);
    ASSERT_NE(editor, nullptr);
    RECT drawn{};
    GetClientRect(editor, &drawn);
    EXPECT_EQ(std::vector<LONG>({drawn.right, drawn.bottom}), std::vector<LONG>({1880, 1344}));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(child.wait(20s), 0u);
}

}  // namespace
