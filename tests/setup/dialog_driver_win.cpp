/*
 * Runs the setup dialog on a second thread and lets the test thread read it, click it and type
 * into it through window messages. Two hooks on the dialog's thread feed the shared state: one
 * watches sent messages for the shield and the status text, the other takes marker messages out of
 * the queue and counts them. The constructor returns once the dialog is visible, and the
 * destructor closes it and joins the thread. Sent messages wait for the handler in progress, while
 * posted keys need a marker behind them to show that they were handled. The free functions clean
 * the prefix and inspect child processes and the clipboard.
 */
#include "dialog_driver_win.h"

#include <objbase.h>
#include <tlhelp32.h>

#include <stdexcept>

#include "disk_win.h"
#include "setup/file_checks_win.h"
#include "setup/uninstall_win.h"

namespace dialogtest {
namespace {

// This hook runs on the dialog's thread before the target window gets a sent message, so a watcher
// sees the new status text before the control shows it.
LRESULT CALLBACK watchControls(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The control id is checked because other buttons could receive the same message; lastShield
    // goes from -1 to 1 or 0 here.
    if (code == HC_ACTION && sent->message == BCM_SETSHIELD && GetDlgCtrlID(sent->hwnd) == IDOK)
        lastShield = sent->lParam != 0 ? 1 : 0;
    // The pointer is loaded once, so the null test and the call below use the same value even if
    // the test thread changes it in between.
    const StatusWatch watch = statusWatch.load();
    if (code == HC_ACTION && sent->message == WM_SETTEXT && watch != nullptr &&
        GetDlgCtrlID(sent->hwnd) == repair::statusId)
        watch(reinterpret_cast<const wchar_t*>(sent->lParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A registered message number is unique in the session, so it cannot be mistaken for one of the
// dialog's own messages.
const UINT markerMessage = RegisterWindowMessageW(L"MORV.SetupDialogTest.Marker");
std::atomic<int> markersTaken{0};

// The dialog's loop takes a marker only after every message posted before it: then the marker's
// action runs on the dialog's thread.
LRESULT CALLBACK watchQueue(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    // The hook also runs when a message is merely peeked at and left in the queue. Without the
    // PM_REMOVE test one marker could run its action and be counted twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == markerMessage) {
        if (const auto action = reinterpret_cast<DialogRun::Action>(message->lParam)) action();
        // Counted after the action, so a thread waiting in afterPosted goes on only when the
        // action has finished.
        ++markersTaken;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Enumeration callback: TRUE goes on to the next window, FALSE stops at the first match. The name
// #32770 is the system's class for dialogs, which keeps out helper windows of the same thread.
BOOL CALLBACK takeDialog(HWND window, LPARAM found) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // Visible only once the dialog has run its initialisation.
    if (std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

std::atomic<int> lastShield{-1};
std::atomic<StatusWatch> statusWatch{nullptr};

std::vector<std::wstring> entries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// Paths that do not exist are skipped by removeTree, so this can run on a fresh prefix as well as
// after a test that failed halfway.
void resetPrefix() {
    const std::wstring common = repair::knownFolder(FOLDERID_ProgramFilesCommon);
    const std::wstring local = repair::knownFolder(FOLDERID_LocalAppData);
    const std::wstring startMenu = repair::knownFolder(FOLDERID_Programs);
    for (const std::wstring& path :
         {common + L"\\VST3", common + L"\\MORV", local + L"\\Programs\\Common\\VST3", local + L"\\MORV",
          local + L"\\Programs\\MORV", repair::knownFolder(FOLDERID_ProgramFiles) + L"\\MORV"})
        disk::removeTree(path);
    // The names are collected before anything is deleted, so the search is not disturbed. The
    // prefix test also catches names that continue after the product name, such as one with an
    // extension.
    for (const std::wstring& name : entries(startMenu))
        if (name.rfind(L"MORV TESK 1.0", 0) == 0) disk::removeTree(startMenu + L"\\" + name);
    repair::removeUninstallEntry();
}

// Counts processes that have this one as parent and run the same program name, compared without
// regard to case. A result of -1 means the process list could not be taken, which differs from 0
// children.
int runningChildren() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry{};
    // The size must be filled in first, or Process32FirstW fails and the count would stay 0.
    entry.dwSize = sizeof(entry);
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring ownPath = own;
    const std::wstring ownName = ownPath.substr(ownPath.find_last_of(L'\\') + 1);
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId() &&
            entry.th32ProcessID != GetCurrentProcessId() &&
            CompareStringOrdinal(entry.szExeFile, -1, ownName.c_str(), -1, TRUE) == CSTR_EQUAL)
            ++count;
    CloseHandle(snapshot);
    return count;
}

std::wstring clipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return L"<clipboard busy>";
    // The data handle stays the clipboard's property: the text is copied while it is locked and
    // the handle is not freed. Without Unicode text on the clipboard the result is empty.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void clearClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Splits at each "\r\n". The text "a\r\n\r\nb\r\n" gives "a", "" and "b": empty lines in the
// middle are kept, but a final line break adds no empty line.
std::vector<std::wstring> splitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find(L"\r\n"); end != std::wstring::npos; end = text.find(L"\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

DialogRun::DialogRun(bool uninstall) {
    record.uninstall = uninstall;
    // Hooks and dialog must share one thread, since the hooks are installed for the current thread
    // id and the messages arrive there.
    thread_ = std::thread([this] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, watchControls, nullptr, GetCurrentThreadId());
        HHOOK queue = SetWindowsHookExW(WH_GETMESSAGE, watchQueue, nullptr, GetCurrentThreadId());
        // Published after the hooks are in place; the constructor starts looking for the window
        // only when this is no longer 0.
        threadId_ = GetCurrentThreadId();
        // Blocks until the dialog closes. The result is stored before ended_ is set, so a test
        // that has seen waitEnded succeed can read it.
        created = repair::runSetupDialog(record);
        UnhookWindowsHookEx(queue);
        UnhookWindowsHookEx(hook);
        CoUninitialize();
        ended_ = true;
    });
    // Ends early when the dialog thread finishes without showing a window, instead of using up the
    // ten seconds.
    waitUntil(10000, [this] {
        if (threadId_ != 0) EnumThreadWindows(threadId_, takeDialog, reinterpret_cast<LPARAM>(&window));
        return window != nullptr || ended_;
    });
    if (window == nullptr) {
        // A std::thread that is destroyed while still joinable terminates the program, and the
        // destructor does not run after a throw from here.
        thread_.join();
        throw std::runtime_error("the setup dialog did not open");
    }
    // A sent message is answered only when the dialog's thread takes messages again, so its
    // opening work is done when the constructor returns.
    SendMessageW(window, WM_NULL, 0, 0);
}

DialogRun::~DialogRun() {
    if (!ended_) {
        waitIdle();
        SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }
    thread_.join();
    // Closed only after the join, when the dialog's thread can no longer use the handle.
    if (record.child != nullptr) CloseHandle(record.child);
}

// An id of 0 reads the dialog's own title. The buffer has one place more than the length for the
// terminator: five characters need six places, WM_GETTEXT reports 5 and the resize drops the
// terminator.
std::wstring DialogRun::text(int id) const {
    HWND item = id == 0 ? window : control(id);
    const auto length = static_cast<int>(SendMessageW(item, WM_GETTEXTLENGTH, 0, 0));
    std::wstring value(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = SendMessageW(item, WM_GETTEXT, static_cast<WPARAM>(value.size()),
                                     reinterpret_cast<LPARAM>(value.data()));
    value.resize(static_cast<std::size_t>(copied));
    return value;
}

bool DialogRun::enabled(int id) const {
    return IsWindowEnabled(control(id)) != FALSE;
}

bool DialogRun::isChecked(int id) const {
    return SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool DialogRun::closeItemGreyed() const {
    const UINT state = GetMenuState(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND);
    // GetMenuState returns -1 for a missing item. That value has all bits set and would otherwise
    // pass for greyed.
    return state != static_cast<UINT>(-1) && (state & MF_GRAYED) != 0;
}

// The click is sent, not posted, so the call comes back after the dialog has dealt with it.
void DialogRun::click(int id) const {
    SendMessageW(control(id), BM_CLICK, 0, 0);
}

bool DialogRun::waitIdle(DWORD timeoutMs) const {
    const bool idle = waitUntil(
        timeoutMs, [this] { return ended_ || (enabled(repair::closeButtonId) && !closeItemGreyed()); });
    // The controls come back in the middle of a handler, which goes on logging: a message sent now
    // is taken only once that handler has returned.
    if (idle && !ended_) SendMessageW(window, WM_NULL, 0, 0);
    return idle;
}

bool DialogRun::waitEnded(DWORD timeoutMs) {
    return waitUntil(timeoutMs, [this] { return ended_.load(); });
}

// Other programs' windows may take the front at any time, which leaves no focus in the dialog's
// thread; the dialog is brought back first, as a user would click it, and restores its focus.
GUITHREADINFO DialogRun::frontInfo() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // After 100 failed attempts the last state read is returned as it is, so the focus window in
    // it may be null and callers must allow for that.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (GetGUIThreadInfo(threadId_, &info) && info.hwndActive == window) break;
        SetForegroundWindow(window);
        SendMessageW(window, WM_NULL, 0, 0);
    }
    return info;
}

HWND DialogRun::focus() const {
    return frontInfo().hwndFocus;
}

void DialogRun::press(WORD key) const {
    const GUITHREADINFO info = frontInfo();
    // Keys go to the focus window; with no focus they reach the active window as system keys,
    // which the dialog manager leaves alone.
    const bool focused = info.hwndFocus != nullptr;
    HWND target = focused ? info.hwndFocus : window;
    // Builds the lParam of a real key message: repeat count 1 in the low bits and the scan code
    // from bit 16. Tab with scan code 0x0F gives 0x000F0001 for down; the up message adds bits 30
    // and 31 and gives 0xC00F0001.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(target, focused ? WM_KEYDOWN : WM_SYSKEYDOWN, key, scan | 1);
    PostMessageW(target, focused ? WM_KEYUP : WM_SYSKEYUP, key, scan | 1 | 0xC0000000);
    afterPosted();
}

void DialogRun::afterPosted(Action action) const {
    // Read before posting: if the marker were taken first, the count would already include it and
    // the wait would run to its time limit. With 4 taken so far, the wait ends at 5.
    const int taken = markersTaken.load();
    PostMessageW(window, markerMessage, 0, reinterpret_cast<LPARAM>(action));
    waitUntil(60000, [&] { return markersTaken.load() > taken || ended_; });
}

}  // namespace dialogtest
