// Finding and driving the program's windows and processes from a test.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace standalonetest {

inline std::wstring className(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

inline std::wstring windowText(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

// The first top-level window of the process that `accept` takes, or null.
inline HWND findTopLevel(DWORD processId, const std::function<bool(HWND)>& accept) {
    struct Search {
        DWORD processId;
        const std::function<bool(HWND)>* accept;
        HWND found;
    } search{processId, &accept, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s.processId || !(*s.accept)(window)) return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// True once `condition` holds; false when it still did not after `timeout`, which only ends a
// test that would otherwise wait for ever.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline HWND waitForTopLevel(DWORD processId, const std::function<bool(HWND)>& accept,
                            std::chrono::milliseconds timeout) {
    HWND found = nullptr;
    waitUntil([&] { return (found = findTopLevel(processId, accept)) != nullptr; }, timeout);
    return found;
}

// The editor inside the main window.
inline HWND editorOf(HWND mainWindow) {
    return FindWindowExW(mainWindow, nullptr, L"Static", nullptr);
}

// A click at window coordinates, as the mouse gives it.
inline void click(HWND window, int x, int y) {
    const LPARAM at = MAKELPARAM(x, y);
    SendMessageW(window, WM_MOUSEMOVE, 0, at);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
}

inline bool isMessageBox(HWND window) {
    return className(window) == L"#32770" && IsWindowVisible(window);
}

// The longest text among a message box's static controls: its message.
inline std::wstring messageBoxText(HWND box) {
    std::wstring longest;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
            auto& best = *reinterpret_cast<std::wstring*>(data);
            if (_wcsicmp(className(child).c_str(), L"Static") == 0) {
                const std::wstring text = windowText(child);
                if (text.size() > best.size()) best = text;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&longest));
    return longest;
}

inline constexpr wchar_t audioUnavailableText[] =
    L"Audio preview is unavailable. Choose an output device in Windows and reopen MORV TESK. You can still "
    L"load "
    L"samples and save WAVs.";

// Sets HKCU\Software\Wine\Drivers "Audio" to "" (no audio driver) for the processes started
// while it lives, and restores what was there. An empty value found there is taken as left by an
// interrupted run and removed.
class NoAudioDriver {
  public:
    NoAudioDriver() {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\Drivers", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        DWORD type = 0, size = sizeof previous;
        hadValue = RegQueryValueExW(key, L"Audio", nullptr, &type, reinterpret_cast<BYTE*>(previous),
                                    &size) == ERROR_SUCCESS &&
                   type == REG_SZ && previous[0] != L'\0';
        const wchar_t none[] = L"";
        RegSetValueExW(key, L"Audio", 0, REG_SZ, reinterpret_cast<const BYTE*>(none), sizeof none);
    }
    ~NoAudioDriver() {
        if (hadValue)
            RegSetValueExW(key, L"Audio", 0, REG_SZ, reinterpret_cast<const BYTE*>(previous),
                           static_cast<DWORD>((wcslen(previous) + 1) * sizeof(wchar_t)));
        else
            RegDeleteValueW(key, L"Audio");
        RegCloseKey(key);
    }
    NoAudioDriver(const NoAudioDriver&) = delete;
    NoAudioDriver& operator=(const NoAudioDriver&) = delete;

  private:
    HKEY key = nullptr;
    bool hadValue = false;
    wchar_t previous[256] = {};
};

inline bool runningUnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The built program started with `arguments`; `showCommand` < 0 leaves the show state unset.
struct Child {
    PROCESS_INFORMATION process{};

    bool start(const std::wstring& program, const std::wstring& arguments, int showCommand = -1) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        if (showCommand >= 0) {
            startup.dwFlags = STARTF_USESHOWWINDOW;
            startup.wShowWindow = static_cast<WORD>(showCommand);
        }
        std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &startup, &process) != 0;
    }
    // The exit code, or STILL_ACTIVE when it did not end in time (it is then terminated).
    DWORD wait(std::chrono::milliseconds timeout) {
        if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, 99);
            WaitForSingleObject(process.hProcess, 5000);
            return STILL_ACTIVE;
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
    ~Child() {
        if (process.hProcess != nullptr) {
            if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
                TerminateProcess(process.hProcess, 99);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }
};

}  // namespace standalonetest
