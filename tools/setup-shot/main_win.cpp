// setup-shot: pictures for the user guide, taken from the real programs as a user meets them.
//   setup-shot FOLDER SETUP_EXE
// On a machine without MORV TESK it starts the setup, takes the dialog as it opens, after
// "Check only" (nothing is installed yet, so the check fails) and after a passed "Install and
// test"; then it starts the Standalone that the setup installed and takes its window.
#include <windows.h>

#include <objidl.h>
#include <shlobj.h>

#include <gdiplus.h>

#include <cstdio>
#include <string>

#include "setup/setup_dialog_win.h"
#include "tools/setup-shot/screen_capture_win.h"
#include "tools/setup-shot/window_driver_win.h"

namespace {

using namespace setupshot;

constexpr DWORD startTimeoutMs = 60000;
// An install and test on a slow machine; the dialog's own test limit is 30 s.
constexpr DWORD taskTimeoutMs = 180000;
constexpr wchar_t passedStatus[] = L"Passed   /   Rescan instruments in your DAW";
constexpr wchar_t failedStatus[] = L"Check needed";

bool save(HWND window, const std::wstring& folder, const wchar_t* name) {
    const std::wstring path = folder + L"\\" + name;
    const bool saved = saveWindowPicture(window, path);
    std::wprintf(saved ? L"wrote %ls\n" : L"FAILED %ls\n", path.c_str());
    return saved;
}

// Presses a task button and waits for the dialog to be idle again with `status` on its line.
bool runTask(HWND dialog, int button, const wchar_t* status) {
    // Sent, not posted: when it returns the task has started, or has already failed.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
    const bool idle = waitUntil(taskTimeoutMs, [&] { return controlEnabled(dialog, repair::closeButtonId); });
    const std::wstring shown = controlText(dialog, repair::statusId);
    if (idle && shown == status) return true;
    std::fwprintf(stderr, L"setup-shot: expected \"%ls\", the dialog shows \"%ls\"; its log:\n%ls\n", status,
                  shown.c_str(), controlText(dialog, repair::logId).c_str());
    return false;
}

bool shootSetup(const std::wstring& folder, const std::wstring& setupPath) {
    Program setup(setupPath, L"");
    HWND dialog = setup.started() ? setup.waitForWindow(L"#32770", startTimeoutMs) : nullptr;
    if (!dialog) {
        std::fwprintf(stderr, L"setup-shot: the setup dialog did not open\n");
        return false;
    }
    waitUntil(startTimeoutMs, [&] { return !controlText(dialog, repair::logId).empty(); });
    bool ok = save(dialog, folder, L"setup-start.png");
    ok = ok && runTask(dialog, repair::checkButtonId, failedStatus) && save(dialog, folder, L"setup-check-needed.png");
    ok = ok && runTask(dialog, repair::mainButtonId, passedStatus) && save(dialog, folder, L"setup-passed.png");
    pressButton(dialog, repair::closeButtonId);
    return setup.waitEnded(startTimeoutMs) && ok;
}

std::wstring installedStandalone() {
    PWSTR local = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) return {};
    std::wstring path = std::wstring(local) + L"\\Programs\\MORV\\MORV TESK 1.0\\MORV TESK 1.0.exe";
    CoTaskMemFree(local);
    return path;
}

bool shootStandalone(const std::wstring& folder) {
    Program app(installedStandalone(), L"");
    HWND window = app.started() ? app.waitForWindow(L"MORV.TESK.Standalone.102", startTimeoutMs) : nullptr;
    if (!window) {
        std::fwprintf(stderr, L"setup-shot: the installed Standalone did not open its window\n");
        return false;
    }
    // The first texture renders in the background; the picture waits until the window is still.
    waitForStillPicture(window, 700, startTimeoutMs);
    const bool ok = save(window, folder, L"standalone.png");
    PostMessageW(window, WM_CLOSE, 0, 0);
    return app.waitEnded(startTimeoutMs) && ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fwprintf(stderr, L"usage: setup-shot FOLDER SETUP_EXE\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const std::wstring setupPath = argv[2];
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fwprintf(stderr, L"setup-shot: GDI+ did not start\n");
        CoUninitialize();
        return 1;
    }
    // The pointer rests off the windows, so no hover state shows in a picture.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    const bool ok = shootSetup(folder, setupPath) && shootStandalone(folder);
    Gdiplus::GdiplusShutdown(token);
    CoUninitialize();
    return ok ? 0 : 1;
}
