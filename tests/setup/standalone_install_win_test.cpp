// The standalone install of payload 302 and its shortcut, the dialog header as painted, and the program's own
// dialog started without an argument.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver_win.h"
#include "disk_win.h"
#include "setup/failure.h"
#include "setup/failure_text.h"
#include "setup/file_checks_win.h"
#include "setup/file_system_win.h"
#include "setup/standalone_install_win.h"

namespace {

using Lines = std::vector<std::wstring>;

// The reference for the installed program: tests compare the exe on disk with this payload through
// sameAsPayload, so they keep no copy of its bytes.
repair::Payload programImage() {
    return repair::loadPayload(repair::standalonePayloadId);
}

// The defaults are what a failed read looks like: empty strings and icon index -1, which differs
// from the 0 a real shortcut is expected to hold.
struct ShortcutFields {
    std::wstring target, folder, icon, description, arguments;
    int iconIndex = -1;
};

// Loads the .lnk through the shell's COM objects, so COM must be initialised on the calling
// thread; main does that before the tests run. Failures are not reported here: the fields
// concerned keep their defaults and the caller's comparison fails instead.
ShortcutFields readShortcut(const std::wstring& path) {
    ShortcutFields fields;
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return fields;
    // One buffer serves all the getters. A field is copied from it only when its own getter
    // succeeded, so text left by an earlier getter can't pass for a later field.
    wchar_t text[MAX_PATH] = {};
    // The && matters: Load is called only once QueryInterface has supplied the file interface.
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        // SLGP_RAWPATH returns the target as stored in the link, without expanding environment
        // variables.
        if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) fields.target = text;
        if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) fields.folder = text;
        if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &fields.iconIndex))) fields.icon = text;
        if (SUCCEEDED(link->GetDescription(text, MAX_PATH))) fields.description = text;
        if (SUCCEEDED(link->GetArguments(text, MAX_PATH))) fields.arguments = text;
    }
    // The two interfaces hold separate references. This one is null when QueryInterface failed,
    // while link is valid from the early return onwards.
    if (file != nullptr) file->Release();
    link->Release();
    return fields;
}

// Gives each install test a reset prefix and the real file calls. The tests work on real folders
// and replace single entries of the global repair::fileSystem to provoke failures.
class StandaloneInstallTest : public ::testing::Test {
  protected:
    // The reset comes first, so programsExisted records the state an install starts from. The
    // failed-write test expects to find that same state again.
    void SetUp() override {
        dialogtest::resetPrefix();
        location = repair::standaloneLocation();
        programsExisted = disk::exists(location.programs);
    }
    // repair::fileSystem is global, so a replaced call would leak into the next test. It is put
    // back before the reset, also when an assertion ended the test early.
    void TearDown() override {
        repair::fileSystem = repair::windowsFileSystem();
        dialogtest::resetPrefix();
    }
    // Returns the lines reported by a completed install. If installStandalone throws, the
    // exception passes through and the caller gets no lines.
    Lines install() {
        Lines log;
        repair::installStandalone([&log](const std::wstring& line) { log.push_back(line); });
        return log;
    }
    // The Start-menu entries of this product.
    static Lines shortcuts() {
        Lines names;
        // rfind with position 0 is a prefix test. It matches more than the finished .lnk, so a
        // leftover whose name starts with the product name is listed too.
        for (const std::wstring& name : dialogtest::entries(repair::knownFolder(FOLDERID_Programs)))
            if (name.rfind(L"MORV TESK 1.0", 0) == 0) names.push_back(name);
        return names;
    }

    repair::StandaloneLocation location;
    bool programsExisted = false;
};

// The paths are spelled out from LocalAppData instead of being taken from location alone, so a
// change in standaloneLocation shows up here. standaloneLocationFree must turn from true to false
// through the install itself.
TEST_F(StandaloneInstallTest, FreshAccountGetsTheProgramAndItsShortcut) {
    const std::wstring local = repair::knownFolder(FOLDERID_LocalAppData);
    EXPECT_EQ(location.programs, local + L"\\Programs");
    EXPECT_EQ(location.exe, local + L"\\Programs\\MORV\\MORV TESK 1.0\\MORV TESK 1.0.exe");
    ASSERT_TRUE(repair::standaloneLocationFree());
    EXPECT_EQ(install(),
              (Lines{L"Installed standalone app   " + location.exe, L"Open MORV TESK 1.0 from Start."}));
    EXPECT_TRUE(repair::sameAsPayload(location.exe, programImage()));
    // The exact listing also proves that no temporary file stays beside the program.
    EXPECT_EQ(dialogtest::entries(location.app), (Lines{L"MORV TESK 1.0.exe"}));
    EXPECT_EQ(shortcuts(), (Lines{L"MORV TESK 1.0.lnk"}));

    const ShortcutFields link = readShortcut(repair::shortcutPath());
    EXPECT_EQ(link.target, location.exe);
    EXPECT_EQ(link.folder, location.app);
    EXPECT_EQ(link.icon, location.exe);
    EXPECT_EQ(link.iconIndex, 0);
    EXPECT_EQ(link.description, L"MORV TESK 1.0 granular instrument");
    EXPECT_EQ(link.arguments, L"");
    EXPECT_FALSE(repair::standaloneLocationFree());
}

// Each case puts a six-byte file where the install needs a file or folder of its own, or where the
// all-users program would be. The install must then report one line without throwing, and change
// nothing.
TEST_F(StandaloneInstallTest, TakenPlacesAreLeftAlone) {
    const struct {
        const char* name;
        std::wstring folder;
        std::wstring file;
    } cases[] = {
        {"program already there", location.app, location.exe},
        {"file named MORV", location.programs, location.maker},
        {"file named like the app folder", location.maker, location.app},
        {"program for all users", repair::parentOf(repair::allUsersStandalonePath()),
         repair::allUsersStandalonePath()},
    };
    for (const auto& taken : cases) {
        SCOPED_TRACE(taken.name);
        // Cases can't share a disk state: the MORV folder made for the first case would stand
        // where the second has to write a file of that name.
        dialogtest::resetPrefix();
        disk::makeFolders(taken.folder);
        disk::writeFile(taken.file, "in use", 6);
        // Taken after the blocking file is in place, since making that file may itself create the
        // MORV folder. The later comparison then shows only what the install did.
        const bool makerExisted = disk::exists(location.maker);
        EXPECT_FALSE(repair::standaloneLocationFree());
        EXPECT_EQ(install(), (Lines{L"Standalone location in use. Existing app left in place."}));
        EXPECT_EQ(disk::readFile(taken.file), "in use");
        EXPECT_EQ(disk::exists(location.maker), makerExisted);
        // The exe may exist only in the first case, where the blocking file is the exe itself.
        EXPECT_EQ(disk::exists(location.exe), taken.file == location.exe);
        EXPECT_TRUE(shortcuts().empty());
    }
}

// An occupied shortcut name doesn't stop the install: the program is still written, and only the
// second log line changes. The single entry at the end shows that no shortcut under another name
// was added.
TEST_F(StandaloneInstallTest, ExistingShortcutIsNotReplaced) {
    const std::wstring shortcut = repair::shortcutPath();
    disk::writeFile(shortcut, "mine", 4);
    EXPECT_EQ(install(), (Lines{L"Installed standalone app   " + location.exe,
                                L"Shortcut left unchanged. Open the app from the path above."}));
    EXPECT_TRUE(repair::sameAsPayload(location.exe, programImage()));
    EXPECT_EQ(disk::readFile(shortcut), "mine");
    EXPECT_EQ(shortcuts(), (Lines{L"MORV TESK 1.0.lnk"}));
}

TEST_F(StandaloneInstallTest, RefusedShortcutRenameLeavesNoTemporaryLink) {
    // Refuses only moves whose target ends in .lnk, so the program's own file can still be moved
    // into place. Other moves go to a fresh windowsFileSystem(), because repair::fileSystem now
    // holds this lambda and would call it again.
    repair::fileSystem.moveFile = [](const wchar_t* from, const wchar_t* to) -> BOOL {
        // The size test guards the subtraction: for a three-character name, size() - 4 would wrap
        // to a huge value and substr would throw.
        if (std::wstring(to).size() > 4 && std::wstring(to).substr(std::wstring(to).size() - 4) == L".lnk") {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
        return repair::windowsFileSystem().moveFile(from, to);
    };
    EXPECT_EQ(install().back(), L"Shortcut left unchanged. Open the app from the path above.");
    EXPECT_TRUE(repair::sameAsPayload(location.exe, programImage()));
    EXPECT_TRUE(shortcuts().empty());
}

// Which call of the write fails; the first two are counted from the start of the install.
int failingCall = 0;
int callsSeen = 0;
// True for exactly one call after a reset: with failingCall 2 the results are false, true, false.
// The fakes ask it last in an && condition, so calls of another kind don't advance the count.
bool nthCall() {
    return ++callsSeen == failingCall;
}

// Each case replaces one file call and leaves the others real, so the steps before the fault truly
// happen and their undoing is tested on disk. Whatever the fault, the caller must see the same
// failure kind with the exe's path.
TEST_F(StandaloneInstallTest, FailedWriteLeavesNoProgramAndNoNewFolder) {
    const repair::FileSystem real = repair::windowsFileSystem();
    const struct {
        const char* name;
        int call;
        repair::FileSystem calls;
    } cases[] = {
        {"app folder not created",
         1,
         {[](const wchar_t* path) -> BOOL {
              // Creating the parent folder MORV doesn't match and succeeds, so this case also
              // checks that a folder made before the fault is removed again.
              if (std::wstring(path).find(L"MORV TESK 1.0") != std::wstring::npos && nthCall()) return FALSE;
              return repair::windowsFileSystem().createDirectory(path);
          },
          real.createFile, real.writeFile, real.flushFile, real.readFile, real.moveFile}},
        {"temporary file not created",
         1,
         {real.createDirectory,
          [](const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) -> HANDLE {
              // Opening for reading passes through uncounted; the first open with write access
              // fails.
              if ((access & GENERIC_WRITE) != 0 && nthCall()) return INVALID_HANDLE_VALUE;
              return repair::windowsFileSystem().createFile(path, access, share, disposition, flags);
          },
          real.writeFile, real.flushFile, real.readFile, real.moveFile}},
        {"disk full while writing",
         1,
         {real.createDirectory, real.createFile,
          [](HANDLE, const void*, DWORD, DWORD*) -> BOOL {
              // Fails on each call instead of a chosen one, so nthCall isn't needed. The flush and
              // move cases work the same way.
              SetLastError(ERROR_DISK_FULL);
              return FALSE;
          },
          real.flushFile, real.readFile, real.moveFile}},
        {"flush fails",
         1,
         {real.createDirectory, real.createFile, real.writeFile, [](HANDLE) -> BOOL { return FALSE; },
          real.readFile, real.moveFile}},
        {"move refused",
         1,
         {real.createDirectory, real.createFile, real.writeFile, real.flushFile, real.readFile,
          [](const wchar_t*, const wchar_t*) -> BOOL { return FALSE; }}},
        {"written program unreadable at the final check",
         2,
         {real.createDirectory,
          [](const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) -> HANDLE {
              // Counts only opens without write access: the first succeeds and the second fails.
              // Opens for writing stay real, so the program does get written.
              if ((access & GENERIC_WRITE) == 0 && nthCall()) return INVALID_HANDLE_VALUE;
              return repair::windowsFileSystem().createFile(path, access, share, disposition, flags);
          },
          real.writeFile, real.flushFile, real.readFile, real.moveFile}},
    };
    for (const auto& fault : cases) {
        SCOPED_TRACE(fault.name);
        dialogtest::resetPrefix();
        // Both counters are set before the faulty calls are installed, so counting starts with the
        // install's own calls.
        failingCall = fault.call;
        callsSeen = 0;
        repair::fileSystem = fault.calls;
        Lines log;
        try {
            log = install();
            ADD_FAILURE() << "no failure";
        } catch (const repair::Failure& failure) {
            EXPECT_EQ(failure.kind, repair::StandaloneNotWritten);
            EXPECT_EQ(failure.path, location.exe);
        }
        // The real calls return before the disk is checked and before the next case resets the
        // prefix.
        repair::fileSystem = repair::windowsFileSystem();
        EXPECT_TRUE(log.empty());
        EXPECT_FALSE(disk::exists(location.maker));
        // A Programs folder made by the failed install must be gone, but one that was there before
        // must remain.
        EXPECT_EQ(disk::exists(location.programs), programsExisted);
        EXPECT_TRUE(shortcuts().empty());
    }
}

// Pixels of a window's client area as 0x00RRGGBB, read from the screen.
std::vector<std::uint32_t> capture(HWND window, int& width, int& height) {
    RECT area{};
    GetClientRect(window, &area);
    // A client rectangle starts at 0, 0, so right and bottom are the width and height.
    width = area.right;
    height = area.bottom;
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a DC.
    SelectObject(memory, previous);
    BITMAPINFO info{};
    // The negative height asks for rows from top to bottom, and 32-bit rows need no padding, so
    // pixel x, y is at y * width + x.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    // The top byte of a 32-bit BI_RGB pixel carries no colour and may hold anything; cleared,
    // pixels compare directly with 0x00RRGGBB.
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
    return pixels;
}

// Right and bottom are exclusive, and width is the row length of the whole picture, not of the
// area. The area must lie inside the picture, as nothing is clipped here.
int countColour(const std::vector<std::uint32_t>& pixels, int width, RECT area, std::uint32_t colour) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (pixels[static_cast<std::size_t>(y * width + x)] == colour) ++count;
    return count;
}

TEST(SetupHeader, PaintsTheDarkBandTheIconAndBothTexts) {
    dialogtest::resetPrefix();
    dialogtest::DialogRun dialog;
    HWND header = dialog.control(repair::headerId);
    // RDW_UPDATENOW has the header painted before the call returns; the pause after it lets the
    // result reach the screen.
    RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Sleep(200);
    int width = 0;
    int h = 0;
    const std::vector<std::uint32_t> pixels = capture(header, width, h);
    // The areas below are integer fractions of the height. At 48, for example, the icon square
    // runs from 8 to 40 and the strip left of it is 7 pixels wide.
    ASSERT_GT(h, 30);
    const std::uint32_t dark = 0x141619u;
    EXPECT_EQ(pixels[1], dark);
    // The second pixel from the right in the last row; with pixels[1] in the first row it shows
    // the band reaching across the header.
    EXPECT_EQ(pixels[static_cast<std::size_t>(h * width - 2)], dark);
    // The icon's light square fills the middle of its place; nothing is drawn left of it.
    const RECT icon{h / 6, h / 6, h / 6 + 2 * h / 3, h / 6 + 2 * h / 3};
    // At height 48 the square has 32 * 32 = 1024 pixels, of which fewer than 512 may be dark.
    EXPECT_LT(countColour(pixels, width, icon, dark), (2 * h / 3) * (2 * h / 3) / 2);
    EXPECT_EQ(countColour(pixels, width, {0, 0, h / 6 - 1, h}, dark), (h / 6 - 1) * h);
    // At height 48 the title is sought in rows 6 to 26 and the subtitle in rows 27 to 47, both
    // right of the icon. Only exact colours count, not the blended edges of letters, so the
    // minimums are low.
    const int title = countColour(pixels, width, {h, h / 7, width, 57 * h / 100}, 0xF2F3EBu);
    const int subtitle = countColour(pixels, width, {h, 57 * h / 100, width, h}, 0xD1F879u);
    EXPECT_GT(title, 20);
    EXPECT_GT(subtitle, 5);
    // No title colour in the lower rows: the title doesn't run into the subtitle.
    EXPECT_EQ(countColour(pixels, width, {h, 57 * h / 100, width, h}, 0xF2F3EBu), 0);
}

// An EnumWindows callback: TRUE continues the search and FALSE ends it. The pair carries the
// process id in and the window out. #32770 is the system's dialog class, and hidden windows are
// passed over so that the dialog is taken only once shown.
BOOL CALLBACK takeProcessDialog(HWND window, LPARAM parameter) {
    auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (process != found->first || std::wstring(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    found->second = window;
    return FALSE;
}

// Sends WM_GETTEXT itself because GetWindowText can't read a control in another process. If the
// window doesn't answer within five seconds the zeroed buffer yields an empty string; text beyond
// 4095 characters is cut.
std::wstring windowText(HWND window) {
    wchar_t text[4096] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000, nullptr);
    return text;
}

// Drives the real program from outside through window messages: check, install and test, then
// close. Waits have limits, so a hung program fails the test instead of blocking it.
TEST(SetupProgram, WithoutArgumentRunsTheDialogThroughBothTasksAndEndsWithZero) {
    dialogtest::resetPrefix();
    // A destructor does the clean-up because a failed ASSERT returns from the middle of the test.
    struct Reset {
        ~Reset() { dialogtest::resetPrefix(); }
    } resetAfter;
    // An old per-user copy that a passed install moves to the backups.
    const repair::BundleLocation user = repair::userLocation();
    disk::makeFolders(user.arch);
    disk::writeFile(user.binary, repair::loadPayloadSet().previousModule);
    std::wstring program = SETUP_EXE_PATH;
    for (wchar_t& c : program)
        if (c == L'/') c = L'\\';
    // Quoted because the path may contain spaces, and kept in a string of its own because
    // CreateProcessW may write to the command line buffer.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    CloseHandle(process.hThread);
    std::pair<DWORD, HWND> found{process.dwProcessId, nullptr};
    // Up to 500 waits of 20 ms, about ten seconds, for the dialog to appear.
    for (int i = 0; i < 500 && found.second == nullptr; ++i) {
        EnumWindows(takeProcessDialog, reinterpret_cast<LPARAM>(&found));
        if (found.second == nullptr) Sleep(20);
    }
    HWND dialog = found.second;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(windowText(dialog), L"MORV TESK 1.0  |  Setup and sample drop update");
    EXPECT_EQ(windowText(GetDlgItem(dialog, repair::statusId)), L"Details");
    EXPECT_EQ(windowText(GetDlgItem(dialog, repair::sharedPathId)), repair::sharedLocation().root);

    // The message is sent, not posted, so the log is read after the click has been handled. Only
    // the per-user copy exists at this point, hence the result for a missing shared binary.
    SendMessageTimeoutW(GetDlgItem(dialog, repair::checkButtonId), BM_CLICK, 0, 0, SMTO_BLOCK, 10000,
                        nullptr);
    const Lines lines = dialogtest::splitLines(windowText(GetDlgItem(dialog, repair::logId)));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), L"MORV TESK 1.0   /   Setup 104   /   x64");
    EXPECT_EQ(lines.back(), repair::resultLine(repair::SharedBinaryMissing, repair::systemText));
    EXPECT_EQ(windowText(GetDlgItem(dialog, repair::statusId)), L"Check needed");

    // Install and test as a user runs it: the program starts itself elevated, then as the test host
    // of the plug-in it has just installed.
    SendMessageTimeoutW(GetDlgItem(dialog, repair::mainButtonId), BM_CLICK, 0, 0, SMTO_BLOCK, 10000, nullptr);
    HWND close = GetDlgItem(dialog, repair::closeButtonId);
    // The work may outlast the click's ten-second limit, so the enabled Close button marks its
    // end, with about a minute of waiting allowed.
    for (int i = 0; i < 3000 && !IsWindowEnabled(close); ++i) Sleep(20);
    ASSERT_TRUE(IsWindowEnabled(close));
    // The button comes back in the middle of a handler that goes on logging; a message sent now is
    // taken once that handler has returned.
    SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_BLOCK, 10000, nullptr);
    const repair::StandaloneLocation standalone = repair::standaloneLocation();
    const repair::BundleLocation shared = repair::sharedLocation();
    const std::wstring backups = repair::knownFolder(FOLDERID_LocalAppData) + L"\\MORV\\VST3 Backups";
    const Lines moved = dialogtest::entries(backups);
    // Must hold before moved[0] is used: the full backup name isn't predictable, so the expected
    // log takes it from disk.
    ASSERT_EQ(moved.size(), 1u);
    // The whole log in order. The heading appears once and the check's result line is absent, so
    // the log starts over for the second task.
    const Lines expected = {
        L"MORV TESK 1.0   /   Setup 104   /   x64",
        L"Shared copy   absent",
        L"User copy   matching MORV instrument found",
        L"Destination   " + shared.bundle,
        L"Installed standalone app   " + standalone.exe,
        L"Open MORV TESK 1.0 from Start.",
        L"Windows will request permission to write to Common Files.",
        L"Verified both files in the shared VST3 folder.",
        L"Checking the editor drop target and testing MIDI at 48 kHz. No speakers are used.",
        L"PASS   Build 104 loaded, registered the editor for drops and rendered stereo from MIDI.",
        L"Backup   " + backups + L"\\" + moved[0],
        L"FL Studio   Open MORV on a new channel. Look for INSTRUMENT / 104. Drag a WAV of your own onto the "
        L"sample panel, or click Load sample.",
    };
    EXPECT_EQ(dialogtest::splitLines(windowText(GetDlgItem(dialog, repair::logId))), expected);
    EXPECT_EQ(windowText(GetDlgItem(dialog, repair::statusId)),
              L"Passed   /   Rescan instruments in your DAW");
    // From here the disk is examined directly, so the log's claims don't stand alone.
    EXPECT_EQ(repair::classifyLocation(shared, repair::loadPayloadSet()), repair::LocationStatus::Verified);
    EXPECT_TRUE(repair::sameAsPayload(standalone.exe, programImage()));
    EXPECT_EQ(readShortcut(repair::shortcutPath()).target, standalone.exe);
    EXPECT_FALSE(disk::exists(user.bundle));
    EXPECT_EQ(moved[0].rfind(L"MORV TESK 1.0 - Build 102 - ", 0), 0u);

    SendMessageTimeoutW(close, BM_CLICK, 0, 0, SMTO_BLOCK, 10000, nullptr);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed query can't pass for exit code 0.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hProcess);
}

}  // namespace
