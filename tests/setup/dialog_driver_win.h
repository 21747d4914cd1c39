// Drives the real setup dialog from the test thread while it runs modally on a thread of its own,
// and resets the prefix folders the setup looks at.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "setup/setup_dialog_win.h"

namespace dialogtest {

// Names of the entries of a folder, "." and ".." left out; empty when it cannot be read.
std::vector<std::wstring> entries(const std::wstring& folder);

// Removes every folder, file and shortcut the setup may create, so each test starts fresh.
void resetPrefix();

// Copies of this program started by it that are still running.
int runningChildren();

std::vector<std::wstring> splitLines(const std::wstring& text);

// The clipboard's text ("<clipboard busy>" when it cannot be opened), and emptying it.
std::wstring clipboardText();
void clearClipboard();

// True once `condition` holds; false when it still did not after the time, which only ends a test
// that would otherwise wait for ever.
template <class Condition>
bool waitUntil(DWORD timeoutMs, Condition condition) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > end) return false;
        Sleep(10);
    }
    return true;
}

// The last BCM_SETSHIELD value the main button received (-1 before any).
extern std::atomic<int> lastShield;

// When set, called on the dialog's thread with each new text of the status line, before the
// dialog goes on; set it before the dialog opens.
using StatusWatch = void (*)(const wchar_t* text);
extern std::atomic<StatusWatch> statusWatch;

class DialogRun {
  public:
    // The setup dialog, or with `uninstall` the dialog as the uninstall.
    explicit DialogRun(bool uninstall = false);
    DialogRun(const DialogRun&) = delete;
    DialogRun& operator=(const DialogRun&) = delete;
    // Waits for the idle state and closes the dialog if a test left it open.
    ~DialogRun();

    std::wstring text(int id) const;
    std::vector<std::wstring> logLines() const { return splitLines(text(repair::logId)); }
    bool enabled(int id) const;
    bool isChecked(int id) const;
    bool closeItemGreyed() const;
    void click(int id) const;
    // True when the Close button is usable again within the time; the handler that made it usable
    // has then returned.
    bool waitIdle(DWORD timeoutMs = 60000) const;
    // True when the dialog thread ended within the time; `result` is what the dialog returned.
    bool waitEnded(DWORD timeoutMs = 5000);
    HWND control(int id) const { return GetDlgItem(window, id); }
    // The dialog thread's focus window, read while the dialog is its active window.
    HWND focus() const;
    // Types `key` as the system delivers it, through the dialog's own message loop, and returns
    // once the dialog has taken the key in.
    void press(WORD key) const;
    // Returns once the dialog has handled every message posted to it so far (or has ended);
    // `action`, when given, then runs on the dialog's thread.
    using Action = void (*)();
    void afterPosted(Action action = nullptr) const;

    HWND window = nullptr;
    repair::SetupDialog record{};
    bool created = false;

  private:
    GUITHREADINFO frontInfo() const;

    std::thread thread_;
    std::atomic<DWORD> threadId_{0};
    std::atomic<bool> ended_{false};
};

}  // namespace dialogtest
