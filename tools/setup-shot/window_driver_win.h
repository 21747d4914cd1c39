// Starts a program and works its top-level window from outside, as a user's clicks would.
#pragma once

#include <windows.h>

#include <string>

namespace setupshot {

class Program {
  public:
    // Starts `path` with `arguments` (may be empty), its own folder as the working folder.
    Program(const std::wstring& path, const std::wstring& arguments);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    // Ends a program that is still running, so that no run leaves one behind.
    ~Program();

    bool started() const { return process_ != nullptr; }
    // The program's visible top-level window of `windowClass`, waited for up to `timeoutMs`.
    HWND waitForWindow(const wchar_t* windowClass, DWORD timeoutMs);
    // True when the program ended by itself within the time.
    bool waitEnded(DWORD timeoutMs);

  private:
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
};

// The text of control `id` of a dialog in another process.
std::wstring controlText(HWND dialog, int id);
bool controlEnabled(HWND dialog, int id);
// The press of a push button, as the dialog receives it.
void pressButton(HWND dialog, int id);

// True once `condition` holds; false when it still did not after the time.
template <class Condition>
bool waitUntil(DWORD timeoutMs, Condition condition) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > end) return false;
        Sleep(50);
    }
    return true;
}

}  // namespace setupshot
