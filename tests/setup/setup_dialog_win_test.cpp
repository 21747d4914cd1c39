// The setup dialog under Wine: its template, its check boxes, both tasks with real children, the
// results of failing children and the clipboard copy of the details.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

using dialogtest::clearClipboard;
using dialogtest::clipboardText;
using dialogtest::DialogRun;
using Lines = std::vector<std::wstring>;

// The texts a user reads are spelled out here, so a changed wording in the dialog fails the tests.
const std::wstring passLine =
    L"PASS   Build 104 loaded, registered the editor for drops and rendered stereo from MIDI.";
const std::wstring hostHintLine =
    L"FL Studio   Open MORV on a new channel. Look for INSTRUMENT / 104. Drag a WAV of your own onto the "
    L"sample panel, or click Load sample.";
const std::wstring verifiedLine = L"Verified both files in the shared VST3 folder.";
const std::wstring permissionLine = L"Windows will request permission to write to Common Files.";
const std::wstring testingLine =
    L"Checking the editor drop target and testing MIDI at 48 kHz. No speakers are used.";
const std::wstring passedStatus = L"Passed   /   Rescan instruments in your DAW";

repair::Payload standaloneProgram() {
    return repair::loadPayload(repair::standalonePayloadId);
}

// Builds the expected line with the program's own function. Comparing with it proves which result
// is shown, not how it is worded; two wordings are checked in the test of the exit codes.
std::wstring resultOf(std::int32_t kind) {
    return repair::resultLine(kind, repair::systemText);
}

// The user closes the window while the administrator prompt is open, then accepts it.
BOOL closeDuringPrompt(SHELLEXECUTEINFOW* info) {
    // Sent, not posted, so the dialog has handled both messages before the real shell call begins.
    SendMessageW(info->hwnd, WM_CLOSE, 0, 0);
    SendMessageW(info->hwnd, WM_COMMAND, IDCANCEL, 0);
    return ShellExecuteExW(info);
}

// ERROR_CANCELLED is what the shell reports when the user declines the elevation prompt. The
// dialog must tell it apart from other errors and show ElevationCancelled.
BOOL refusePrompt(SHELLEXECUTEINFOW*) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
}

// Any error other than a refusal will do here; the dialog reports it as ChildNotStarted.
BOOL shellFails(SHELLEXECUTEINFOW*) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

// What the dialog asked of the shell, passed on to the real call.
struct ShellRequest {
    std::wstring verb, file, parameters, status;
    HWND owner = nullptr;
    ULONG mask = 0;
    // Not a valid show command, so a request that was not recorded cannot pass for SW_HIDE, which
    // is 0.
    int show = -1;
};
// The hook is a plain function and cannot carry state, so it leaves its record here. A test that
// reads it clears it first.
ShellRequest lastRequest;

// Copies the strings, because the pointers in the structure belong to the caller. A null pointer
// is recorded as empty text, since a wstring cannot be assigned from null.
BOOL recordShellCall(SHELLEXECUTEINFOW* info) {
    lastRequest.verb = info->lpVerb != nullptr ? info->lpVerb : L"";
    lastRequest.file = info->lpFile != nullptr ? info->lpFile : L"";
    lastRequest.parameters = info->lpParameters != nullptr ? info->lpParameters : L"";
    lastRequest.owner = info->hwnd;
    lastRequest.mask = info->fMask;
    lastRequest.show = info->nShow;
    // The status line is read before the real call, so the record shows what the user sees behind
    // the prompt.
    wchar_t status[128] = {};
    GetDlgItemTextW(info->hwnd, repair::statusId, status, 128);
    lastRequest.status = status;
    return ShellExecuteExW(info);
}

// The index of `line` in `lines`, or -1.
int indexOf(const Lines& lines, const std::wstring& line) {
    const auto at = std::find(lines.begin(), lines.end(), line);
    return at == lines.end() ? -1 : static_cast<int>(at - lines.begin());
}

// Known folders as the shell reports them, except `id`: with kind 10 the shell cannot resolve it,
// with kind 12 it resolves to a name that Windows refuses to look up (error 123, not "not found").
// The break starts once `armedBy` exists, or at once when that is empty.
struct BrokenFolder {
    const GUID* id = nullptr;
    std::int32_t kind = 0;
    std::wstring armedBy;
};
// Read by brokenKnownFolder at every query and cleared in TearDown. With a null id the hook passes
// all queries on.
BrokenFolder broken;

// Takes the place of SHGetKnownFolderPath through repair::knownFolderQuery. Folders other than the
// chosen one get their real answer, so a test breaks one location and leaves the rest working.
HRESULT brokenKnownFolder(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
    // Checked anew at each query, so the break can set in halfway through a task, as soon as the
    // named file appears.
    const bool armed =
        broken.armedBy.empty() || GetFileAttributesW(broken.armedBy.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (broken.id == nullptr || !IsEqualGUID(id, *broken.id) || !armed)
        return SHGetKnownFolderPath(id, flags, token, path);
    *path = nullptr;
    if (broken.kind == repair::FolderUnresolved) return E_FAIL;
    // An asterisk is not allowed in a file name, so the folder query succeeds and the later lookup
    // of the path is what fails.
    static constexpr wchar_t refused[] = L"C:\\Wild*card";
    *path = static_cast<PWSTR>(CoTaskMemAlloc(sizeof refused));
    // The size includes the terminator: 13 wide characters, 26 bytes. The block comes from
    // CoTaskMemAlloc because callers of the real function release the path with CoTaskMemFree.
    std::memcpy(*path, refused, sizeof refused);
    return S_OK;
}

// Gives every test a reset prefix and the locations as the real shell resolves them. A test first
// lays out files, hooks and environment, then opens a DialogRun, clicks and waits for idle before
// it reads the log or the disk. The hooks are globals shared with the dialog, so TearDown puts
// them back.
class SetupDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dialogtest::resetPrefix();
        payloads = repair::loadPayloadSet();
        // Resolved before a test can install a broken folder query, so the expected paths stay
        // right while the dialog gets errors.
        shared = repair::sharedLocation();
        user = repair::userLocation();
        standalone = repair::standaloneLocation();
        // Child processes inherit this variable and the test child takes its outcome from it. With
        // exit:0 it passes, unless the test sets something else.
        SetEnvironmentVariableW(L"MORV_TEST_PROBE", L"exit:0");
    }
    // Runs even after a fatal assertion ended the test early, so hooks, time limit and variables
    // do not leak into the next one.
    void TearDown() override {
        repair::shellExecute = ShellExecuteExW;
        repair::knownFolderQuery = SHGetKnownFolderPath;
        broken = {};
        dialogtest::statusWatch = nullptr;
        repair::testTimeLimitMs = 30000;
        SetEnvironmentVariableW(L"MORV_TEST_PROBE", nullptr);
        SetEnvironmentVariableW(L"MORV_TEST_INSTALL_DELAY_MS", nullptr);
        dialogtest::resetPrefix();
    }

    // Writes a bundle straight to disk without the installer. Null metadata leaves out the
    // Resources folder as well as its file, which is how the tests lay out an old copy.
    static void buildBundle(const repair::BundleLocation& at, const repair::Payload& module,
                            const repair::Payload* metadata) {
        disk::makeFolders(at.arch);
        disk::writeFile(at.binary, module);
        if (metadata != nullptr) {
            disk::makeFolders(at.resources);
            disk::writeFile(at.metadata, *metadata);
        }
    }
    void buildVerifiedShared() { buildBundle(shared, payloads.module, &payloads.metadata); }
    void buildOldUserCopy() { buildBundle(user, payloads.previousModule, nullptr); }
    // Classifies the files on disk at the time of the call, so it can be compared before and after
    // a task.
    repair::LocationStatus sharedStatus() const { return repair::classifyLocation(shared, payloads); }

    // The four lines a scan writes, in this order: header, shared copy, user copy, destination. A
    // task's own lines follow them. The user copy is at index 2, which one test replaces.
    Lines scanLines(const wchar_t* sharedText, const wchar_t* userText) const {
        return {L"MORV TESK 1.0   /   Setup 104   /   x64", std::wstring(L"Shared copy   ") + sharedText,
                std::wstring(L"User copy   ") + userText, L"Destination   " + shared.bundle};
    }

    repair::PayloadSet payloads;
    repair::BundleLocation shared;
    repair::BundleLocation user;
    repair::StandaloneLocation standalone;
};

struct ExpectedControl {
    int id;
    const wchar_t* className;
    // Null leaves the text unchecked, as for the details box, whose text depends on the scan.
    const wchar_t* text;
    RECT units;  // left, top, width, height in dialog units
    // Without WS_CHILD and WS_VISIBLE, which the resource compiler adds to every control and the
    // test adds when comparing.
    DWORD style;
};

struct TemplateItem {
    DWORD style;
    short x, y, cx, cy;
    int id;
};

// The items of dialog template 200 as stored in the program's resources (extended template).
std::vector<TemplateItem> templateItems() {
    // A null module means the running executable, so the template is read from the resources
    // linked into this test program.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(repair::dialogTemplateId), RT_DIALOG);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
    std::size_t at = 0;
    // Reads through memcpy, because the position need not suit the alignment of the type, and
    // moves on by two bytes.
    const auto word = [&] {
        std::uint16_t value = 0;
        std::memcpy(&value, bytes + at, 2);
        at += 2;
        return value;
    };
    const auto dword = [&] {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes + at, 4);
        at += 4;
        return value;
    };
    const auto nameOrNumber = [&] {
        if (word() == 0xFFFF) {
            word();
        } else {
            while (word() != 0) {
            }
        }
    };
    std::vector<TemplateItem> items;
    // An extended template starts with version 1 and the signature 0xFFFF. The two reads also move
    // past them. A missing resource or the older format gives an empty list, and the lookups of
    // the test then fail.
    if (bytes == nullptr || word() != 1 || word() != 0xFFFF) return items;
    dword();  // help id
    dword();  // extended style
    const DWORD style = dword();
    const int count = word();
    at += 8;         // position and size
    nameOrNumber();  // menu
    nameOrNumber();  // class
    nameOrNumber();  // caption
    // The font fields are stored only when this style bit is set. They take 2 + 2 + 1 + 1 bytes
    // before the name of the typeface.
    if ((style & DS_SETFONT) != 0) {
        at += 6;  // point size, weight, italic, character set
        nameOrNumber();
    }
    for (int i = 0; i < count; ++i) {
        // Each item starts at a multiple of four bytes from the start of the template: 45 moves up
        // to 48, while 48 stays.
        at = (at + 3) & ~std::size_t{3};
        dword();  // help id
        dword();  // extended style
        TemplateItem item{};
        item.style = dword();
        item.x = static_cast<short>(word());
        item.y = static_cast<short>(word());
        item.cx = static_cast<short>(word());
        item.cy = static_cast<short>(word());
        // The id takes 32 bits in the extended format, where the older one has 16.
        item.id = static_cast<int>(dword());
        nameOrNumber();  // class
        nameOrNumber();  // text
        // The call moves past the count before the count is added, because C++17 evaluates the
        // right side of += first.
        at += word();    // creation data
        items.push_back(item);
    }
    return items;
}

// Compares the dialog in two ways: the live controls for class, text and place in pixels, and the
// stored template for units and styles. The first shows what Windows made of the template, the
// second what was written in it.
TEST_F(SetupDialogTest, TemplateHoldsTheControlsAtTheirPlaces) {
    DialogRun dialog;
    EXPECT_EQ(dialog.text(0), L"MORV TESK 1.0  |  Setup and sample drop update");
    const DWORD dialogStyle = static_cast<DWORD>(GetWindowLongW(dialog.window, GWL_STYLE));
    // Masked to three bits, so other style bits of the window are free to differ.
    EXPECT_EQ(dialogStyle & (WS_POPUP | WS_CAPTION | WS_SYSMENU), DWORD{WS_POPUP | WS_CAPTION | WS_SYSMENU});
    RECT client{};
    GetClientRect(dialog.window, &client);
    // The template's size describes the client area, without caption and border. MapDialogRect
    // turns the units into pixels using the dialog's font.
    RECT size{0, 0, 382, 314};
    MapDialogRect(dialog.window, &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog.window, WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_STREQ(font.lfFaceName, L"Segoe UI");

    const std::vector<TemplateItem> items = templateItems();
    const ExpectedControl controls[] = {
        {400, L"Static", L"", {0, 0, 382, 48}, SS_OWNERDRAW},
        {410, L"Button", L"VST3 instrument for all users", {14, 59, 350, 12}, BS_AUTOCHECKBOX | WS_TABSTOP},
        {402,
         L"Static",
         shared.root.c_str(),
         {27, 73, 340, 13},
         SS_LEFT | SS_PATHELLIPSIS | SS_NOPREFIX | WS_GROUP},
        {411, L"Button", L"Standalone app for this account", {14, 92, 350, 12}, BS_AUTOCHECKBOX | WS_TABSTOP},
        {403,
         L"Static",
         L"Close all DAWs. Setup backs up the previous MORV VST3 and updates sample drag and drop. Existing "
         L"standalone apps stay in place.",
         {14, 115, 354, 35},
         WS_GROUP},
        {404, L"Static", L"Details", {14, 152, 352, 12}, WS_GROUP},
        {405,
         L"Edit",
         nullptr,
         {14, 167, 354, 104},
         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
        {406, L"Button", L"Copy &details", {14, 280, 69, 21}, BS_PUSHBUTTON | WS_TABSTOP},
        {407, L"Button", L"&Check only", {89, 280, 70, 21}, BS_PUSHBUTTON | WS_TABSTOP},
        {1, L"Button", L"&Install and test", {185, 280, 116, 21}, BS_DEFPUSHBUTTON | WS_TABSTOP},
        {2, L"Button", L"Close", {308, 280, 60, 21}, BS_PUSHBUTTON | WS_TABSTOP},
    };
    for (const ExpectedControl& wanted : controls) {
        SCOPED_TRACE(wanted.id);
        HWND item = dialog.control(wanted.id);
        ASSERT_NE(item, nullptr);
        wchar_t className[32] = {};
        GetClassNameW(item, className, 32);
        // Window class names ignore case, so the comparison does too.
        EXPECT_EQ(CompareStringOrdinal(className, -1, wanted.className, -1, TRUE), CSTR_EQUAL) << className;
        if (wanted.text != nullptr) {
            EXPECT_EQ(dialog.text(wanted.id), wanted.text);
        }
        // Origin and size are mapped separately, as the dialog manager does.
        RECT origin{wanted.units.left, wanted.units.top, wanted.units.right, wanted.units.bottom};
        // Mapping the right edge instead could be a pixel off. At 7 pixels per 4 units, left 89
        // and width 70 round to 156 and 123, together 279, while the edge at 159 gives 278.
        MapDialogRect(dialog.window, &origin);
        RECT actual{};
        GetWindowRect(item, &actual);
        // GetWindowRect answers in screen coordinates. The two points are the rectangle's corners,
        // moved into the dialog's client area.
        MapWindowPoints(nullptr, dialog.window, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, origin.left);
        EXPECT_EQ(actual.top, origin.top);
        EXPECT_EQ(actual.right - actual.left, origin.right);
        EXPECT_EQ(actual.bottom - actual.top, origin.bottom);
        // The edit control rewrites its own style bits at creation, so styles come from the template.
        const TemplateItem* entry = nullptr;
        for (const TemplateItem& candidate : items)
            if (candidate.id == wanted.id) entry = &candidate;
        // Stops here when the template has no item with this id, as the checks below read through
        // the pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->x, wanted.units.left);
        EXPECT_EQ(entry->y, wanted.units.top);
        EXPECT_EQ(entry->cx, wanted.units.right);
        EXPECT_EQ(entry->cy, wanted.units.bottom);
        // The whole style is compared without a mask, so an extra bit fails as well as a missing
        // one.
        EXPECT_EQ(entry->style, wanted.style | WS_CHILD | WS_VISIBLE) << std::hex << entry->style;
    }
    // Every wanted control was found above, so an equal count means the template has no further
    // ones.
    EXPECT_EQ(items.size(), std::size(controls));
}

TEST_F(SetupDialogTest, OpensWithBothBoxesTheShieldAndTheScan) {
    DialogRun dialog;
    EXPECT_TRUE(dialog.isChecked(repair::sharedBoxId));
    EXPECT_TRUE(dialog.isChecked(repair::standaloneBoxId));
    EXPECT_TRUE(dialog.enabled(repair::standaloneBoxId));
    EXPECT_EQ(dialog.text(repair::mainButtonId), L"&Install and test");
    EXPECT_TRUE(dialog.enabled(repair::mainButtonId));
    // The shield belongs to the shared install, which needs administrator rights: 1 while its box
    // is checked, 0 when it is cleared.
    EXPECT_EQ(dialogtest::lastShield.load(), 1);
    EXPECT_EQ(dialog.text(repair::statusId), L"Details");
    EXPECT_FALSE(dialog.closeItemGreyed());
    // On a reset prefix the opening scan finds neither copy, and its four lines are the whole log.
    EXPECT_EQ(dialog.logLines(), scanLines(L"absent", L"absent"));
    EXPECT_NE(SendMessageW(dialog.window, WM_GETICON, ICON_SMALL, 0), 0);
}

// The shared box sets the main button's text and shield, and either box is enough to keep the
// button enabled. The test walks from both checked to one, to none and back.
TEST_F(SetupDialogTest, CheckBoxesDecideTheMainButton) {
    DialogRun dialog;
    dialog.click(repair::sharedBoxId);
    EXPECT_EQ(dialog.text(repair::mainButtonId), L"&Install app");
    EXPECT_EQ(dialogtest::lastShield.load(), 0);
    EXPECT_TRUE(dialog.enabled(repair::mainButtonId));
    dialog.click(repair::standaloneBoxId);
    EXPECT_FALSE(dialog.enabled(repair::mainButtonId));
    // Enter with both boxes cleared does nothing.
    SendMessageW(dialog.window, WM_COMMAND, IDOK, 0);
    // The log still holds just the opening scan, so no task was started.
    EXPECT_EQ(dialog.logLines(), scanLines(L"absent", L"absent"));
    dialog.click(repair::sharedBoxId);
    EXPECT_EQ(dialog.text(repair::mainButtonId), L"&Install and test");
    EXPECT_EQ(dialogtest::lastShield.load(), 1);
    EXPECT_TRUE(dialog.enabled(repair::mainButtonId));

    // "Check only" still checks the shared copy with both boxes cleared.
    dialog.click(repair::sharedBoxId);
    dialog.click(repair::checkButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    // A finished check with a missing module shows that the button works without regard to the
    // boxes.
    EXPECT_EQ(dialog.logLines().back(), resultOf(repair::SharedBinaryMissing));
}

// Three separate things block the standalone install: its program is already there, a file stands
// where its parent folder belongs, or a copy for all users exists.
TEST_F(SetupDialogTest, TakenStandaloneLocationLeavesTheBoxOffAndDisabled) {
    const std::wstring programFiles = repair::knownFolder(FOLDERID_ProgramFiles);
    const struct {
        const char* name;
        std::wstring folder;  // made first
        std::wstring file;    // then written
    } cases[] = {
        {"program for this account", standalone.app, standalone.exe},
        {"file named MORV", standalone.programs, standalone.maker},
        {"program for all users", programFiles + L"\\MORV\\MORV TESK 1.0", repair::allUsersStandalonePath()},
    };
    for (const auto& taken : cases) {
        SCOPED_TRACE(taken.name);
        // The file from the case before would keep the place taken, so each case starts from a
        // reset prefix.
        dialogtest::resetPrefix();
        disk::makeFolders(taken.folder);
        // One byte is enough: what counts is that the path is taken, not what the file holds.
        disk::writeFile(taken.file, "x", 1);
        DialogRun dialog;
        EXPECT_FALSE(dialog.isChecked(repair::standaloneBoxId));
        EXPECT_FALSE(dialog.enabled(repair::standaloneBoxId));
        EXPECT_EQ(dialog.text(repair::standaloneBoxId),
                  L"Standalone app   /   Existing location left unchanged");
        // With the standalone box off and disabled, clearing the shared box leaves nothing to
        // install.
        dialog.click(repair::sharedBoxId);
        EXPECT_FALSE(dialog.enabled(repair::mainButtonId));
    }
}

TEST_F(SetupDialogTest, InstallAppAloneInstallsTheStandaloneOnly) {
    DialogRun dialog;
    dialog.click(repair::sharedBoxId);
    dialog.click(repair::mainButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    EXPECT_EQ(dialog.text(repair::statusId), L"Standalone installation complete");
    // The task replaces the opening scan in the log. With the shared box cleared it does not scan
    // again, so just the two install lines remain.
    EXPECT_EQ(dialog.logLines(),
              (Lines{L"Installed standalone app   " + standalone.exe, L"Open MORV TESK 1.0 from Start."}));
    EXPECT_EQ(disk::readFile(standalone.exe).size(), standaloneProgram().size);
    // The install for this account must leave the shared folder alone.
    EXPECT_FALSE(disk::exists(shared.root));
    // Now the place is taken: the box turns off and the main button with it.
    EXPECT_FALSE(dialog.isChecked(repair::standaloneBoxId));
    EXPECT_FALSE(dialog.enabled(repair::standaloneBoxId));
    EXPECT_FALSE(dialog.enabled(repair::mainButtonId));
}

TEST_F(SetupDialogTest, ProgramAppearingAfterTheStartIsLeftInPlace) {
    DialogRun dialog;
    dialog.click(repair::sharedBoxId);
    // The program appears after the dialog's opening check, with the box still on. The task has to
    // look again before it writes.
    disk::makeFolders(standalone.app);
    disk::writeFile(standalone.exe, "old", 3);
    dialog.click(repair::mainButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    EXPECT_EQ(dialog.logLines(), (Lines{repair::standaloneInUseLine}));
    // An existing program counts as a completed install with its own line, not as an error, and
    // its three bytes stay as they were.
    EXPECT_EQ(dialog.text(repair::statusId), L"Standalone installation complete");
    EXPECT_EQ(disk::readFile(standalone.exe), "old");
}

TEST_F(SetupDialogTest, FailingStandaloneWriteStopsTheTaskWith60AndThePath) {
    DialogRun dialog;
    // TearDown does not reset this table, so the test keeps a copy and puts it back itself.
    const repair::FileSystem saved = repair::fileSystem;
    // A lambda without captures converts to the plain function pointer in the table. The error is
    // set because the caller reads the reason from GetLastError.
    repair::fileSystem.writeFile = [](HANDLE, const void*, DWORD, DWORD*) -> BOOL {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    };
    dialog.click(repair::mainButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    // The task is over at this point, so the table is not changed under a running write.
    repair::fileSystem = saved;
    const Lines lines = dialog.logLines();
    ASSERT_GE(lines.size(), 2u);
    // A failure that concerns a file ends the log with two lines, the result and then the path.
    EXPECT_EQ(lines[lines.size() - 2], resultOf(repair::StandaloneNotWritten));
    EXPECT_EQ(lines.back(), standalone.exe);
    EXPECT_EQ(dialog.text(repair::statusId), L"Check needed");
    // No folder of the failed install is left behind. The shared install, whose box was also
    // checked, did not begin.
    EXPECT_FALSE(disk::exists(standalone.maker));
    EXPECT_FALSE(disk::exists(shared.root));
    // The place is free after the failure, so the recheck offers the standalone app again.
    EXPECT_TRUE(dialog.enabled(repair::standaloneBoxId));
}

// What is on disk at the shared location before the dialog opens: nothing, a build 102 module
// without metadata, an empty Contents folder, or a plain file where the bundle folder belongs.
enum class SharedFixture { None, OldBuild, ContentsOnly, FileAsBundle };

TEST_F(SetupDialogTest, SharedCopiesThatCannotBeTestedStopWithTheirResultWithoutChanges) {
    // Each row names the button to press and the result it must end with. A foreign file stops the
    // install as well as the check.
    const struct {
        const char* name;
        SharedFixture fixture;
        bool install;
        std::int32_t kind;
        const wchar_t* sharedText;
    } cases[] = {
        {"check only, no bundle", SharedFixture::None, false, repair::SharedBinaryMissing, L"absent"},
        {"check only, build 102 bundle", SharedFixture::OldBuild, false, repair::EarlierBuildFound,
         L"Build 102/103 found. Ready for the sample drop update."},
        {"check only, empty Contents", SharedFixture::ContentsOnly, false, repair::SharedFolderMismatch,
         L"incomplete or missing the scan metadata"},
        {"check only, file in place of the bundle", SharedFixture::FileAsBundle, false,
         repair::ForeignAtDestination, L"another file or version is present"},
        {"install, file in place of the bundle", SharedFixture::FileAsBundle, true,
         repair::ForeignAtDestination, L"another file or version is present"},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.name);
        dialogtest::resetPrefix();
        if (check.fixture == SharedFixture::OldBuild) buildBundle(shared, payloads.previousModule, nullptr);
        if (check.fixture == SharedFixture::ContentsOnly) disk::makeFolders(shared.contents);
        if (check.fixture == SharedFixture::FileAsBundle) {
            disk::makeFolders(shared.root);
            disk::writeFile(shared.bundle, "x", 1);
        }
        // Compared with the status after the task, to show that the files still classify the same
        // way.
        const repair::LocationStatus before = sharedStatus();
        DialogRun dialog;
        // With the standalone box cleared, the install row acts on the shared copy alone and its
        // log has no lines about the app.
        dialog.click(repair::standaloneBoxId);
        dialog.click(check.install ? repair::mainButtonId : repair::checkButtonId);
        ASSERT_TRUE(dialog.waitIdle());
        Lines expected = scanLines(check.sharedText, L"absent");
        // The result follows the scan directly. A permission line between them would mean that the
        // dialog had asked for elevation.
        expected.push_back(resultOf(check.kind));
        EXPECT_EQ(dialog.logLines(), expected);
        EXPECT_EQ(dialog.text(repair::statusId), L"Check needed");
        EXPECT_EQ(sharedStatus(), before);
        // The shared folder exists afterwards just where the fixture made it.
        EXPECT_EQ(disk::exists(shared.root), check.fixture != SharedFixture::None);
        EXPECT_FALSE(disk::exists(shared.resources));
        // Shared backups go into a MORV folder beside the shared VST3 folder, so its absence shows
        // that none was begun.
        EXPECT_FALSE(disk::exists(repair::parentOf(shared.root) + L"\\MORV"));
        EXPECT_FALSE(disk::exists(standalone.maker));
    }
}

TEST_F(SetupDialogTest, FailingShellCallsChangeNothing) {
    const struct {
        const char* name;
        repair::ShellExecuteCall call;
        std::int32_t kind;
    } cases[] = {
        {"refused prompt", refusePrompt, repair::ElevationCancelled},
        {"shell failure", shellFails, repair::ChildNotStarted},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.name);
        dialogtest::resetPrefix();
        // An old build is needed here, because it brings the install as far as naming a backup
        // place and asking for permission.
        buildBundle(shared, payloads.previousModule, nullptr);
        const std::string oldModule = disk::readFile(shared.binary);
        repair::shellExecute = refused.call;
        DialogRun dialog;
        dialog.click(repair::standaloneBoxId);
        dialog.click(repair::mainButtonId);
        ASSERT_TRUE(dialog.waitIdle());
        const Lines lines = dialog.logLines();
        ASSERT_GE(lines.size(), 3u);
        // The backup place is announced before the child starts. After a refused prompt the log
        // names it although the folder was not made, as checked below.
        EXPECT_EQ(lines[lines.size() - 3],
                  L"Backup location   " + repair::parentOf(shared.root) + L"\\MORV\\VST3 Backups");
        EXPECT_EQ(lines[lines.size() - 2], permissionLine);
        EXPECT_EQ(lines.back(), resultOf(refused.kind));
        EXPECT_EQ(dialog.text(repair::statusId), L"Check needed");
        EXPECT_TRUE(dialog.enabled(repair::mainButtonId));
        EXPECT_FALSE(dialog.closeItemGreyed());
        // The whole module is compared, so a partly replaced file would show up too.
        EXPECT_EQ(disk::readFile(shared.binary), oldModule);
        EXPECT_FALSE(disk::exists(shared.resources));
        EXPECT_FALSE(disk::exists(repair::parentOf(shared.root) + L"\\MORV"));
    }
}

// Follows the longest path through the dialog: app install, elevated shared install, test, then
// the move of the old user copy. The log, the disk and the recorded shell request are checked in
// turn.
TEST_F(SetupDialogTest, InstallAndTestOnAFreshAccountInstallsBothAndBacksUpTheOldUserCopy) {
    buildOldUserCopy();
    // The record is global, so values from an earlier test are cleared before the hook is set.
    lastRequest = {};
    repair::shellExecute = recordShellCall;
    DialogRun dialog;
    EXPECT_EQ(dialog.logLines(), scanLines(L"absent", L"matching MORV instrument found"));
    dialog.click(repair::mainButtonId);
    // The task is under way once the click returns, so the Close button is already off.
    EXPECT_FALSE(dialog.enabled(repair::closeButtonId));
    ASSERT_TRUE(dialog.waitIdle());
    const Lines lines = dialog.logLines();
    Lines expected = scanLines(L"absent", L"matching MORV instrument found");
    for (const std::wstring& line :
         {L"Installed standalone app   " + standalone.exe, std::wstring(L"Open MORV TESK 1.0 from Start."),
          permissionLine, verifiedLine, testingLine, passLine})
        expected.push_back(line);
    // Two lines follow the known ones: the backup, whose name ends in a part not known beforehand,
    // and the host hint. The assertion is fatal because the next checks index into them.
    ASSERT_EQ(lines.size(), expected.size() + 2) << testing::PrintToString(lines);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), lines.begin()));
    const std::wstring backups = repair::knownFolder(FOLDERID_LocalAppData) + L"\\MORV\\VST3 Backups";
    const std::wstring backupPrefix = L"Backup   " + backups + L"\\MORV TESK 1.0 - Build 102 - ";
    EXPECT_EQ(lines[expected.size()].rfind(backupPrefix, 0), 0u) << lines[expected.size()];
    EXPECT_EQ(lines.back(), hostHintLine);
    EXPECT_EQ(dialog.text(repair::statusId), passedStatus);

    EXPECT_EQ(sharedStatus(), repair::LocationStatus::Verified);
    EXPECT_FALSE(disk::exists(user.bundle));
    const Lines moved = dialogtest::entries(backups);
    ASSERT_EQ(moved.size(), 1u);
    // The name found on disk completes the one in the log, so the line must name the folder that
    // was really made.
    EXPECT_EQ(L"Backup   " + backups + L"\\" + moved[0], lines[expected.size()]);
    EXPECT_TRUE(repair::sameAsPayload(
        backups + L"\\" + moved[0] + L"\\Contents\\x86_64-win\\MORV TESK 1.0.vst3", payloads.previousModule));
    // There was no old shared copy, so the place for shared backups holds nothing.
    EXPECT_EQ(dialogtest::entries(repair::parentOf(shared.root) + L"\\MORV").size(), 0u);
    EXPECT_TRUE(disk::exists(repair::shortcutPath()));
    EXPECT_EQ(dialogtest::runningChildren(), 0);

    // The dialog starts its own executable again with another argument. Here that is this test
    // program, which therefore also plays the child.
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    EXPECT_EQ(lastRequest.verb, L"runas");
    EXPECT_EQ(lastRequest.file, own);
    EXPECT_EQ(lastRequest.parameters, L"--install-shared");
    EXPECT_EQ(lastRequest.owner, dialog.window);
    // The first flag returns a process handle to wait on, the second keeps the shell call from
    // finishing in the background, and the third stops the shell from showing its own error box.
    EXPECT_EQ(lastRequest.mask, ULONG{SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI});
    EXPECT_EQ(lastRequest.show, SW_SHOWNORMAL);
    // The status was already changed when the shell was called, so it is right while the prompt is
    // open.
    EXPECT_EQ(lastRequest.status, L"Installing for all users");
}

TEST_F(SetupDialogTest, InstallAndTestOverAnOldSharedBuildKeepsItsBackup) {
    buildBundle(shared, payloads.previousModule, nullptr);
    // The hook tries to close the dialog from inside the shell call and then goes on with the real
    // start.
    repair::shellExecute = closeDuringPrompt;
    DialogRun dialog;
    dialog.click(repair::standaloneBoxId);
    dialog.click(repair::mainButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    ASSERT_FALSE(dialog.waitEnded(0));  // closing while the prompt was open changed nothing
    // Old shared copies are kept beside the shared VST3 folder, not under the local application
    // data where old user copies go.
    const std::wstring backups = repair::parentOf(shared.root) + L"\\MORV\\VST3 Backups";
    Lines expected = scanLines(L"Build 102/103 found. Ready for the sample drop update.", L"absent");
    for (const std::wstring& line :
         {L"Backup location   " + backups, permissionLine, verifiedLine, testingLine, passLine, hostHintLine})
        expected.push_back(line);
    EXPECT_EQ(dialog.logLines(), expected);
    EXPECT_EQ(dialog.text(repair::statusId), passedStatus);
    EXPECT_EQ(sharedStatus(), repair::LocationStatus::Verified);
    // The shared backup is a single file holding the old module, where a user copy is moved as a
    // whole bundle.
    EXPECT_TRUE(
        repair::sameAsPayload(backups + L"\\MORV TESK 1.0 - Before 104 - 1.bak", payloads.previousModule));
}

TEST_F(SetupDialogTest, CheckOnlyPassLeavesTheUserCopyAlone) {
    buildVerifiedShared();
    buildOldUserCopy();
    DialogRun dialog;
    dialog.click(repair::checkButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    Lines expected = scanLines(L"binary and scan metadata verified", L"matching MORV instrument found");
    for (const std::wstring& line :
         {testingLine, passLine,
          std::wstring(
              L"Check only did not change the user copy. Install and test can back up a matching old copy."),
          hostHintLine})
        expected.push_back(line);
    EXPECT_EQ(dialog.logLines(), expected);
    // An old user copy does not spoil the result of the check; the log just adds a line about it.
    EXPECT_EQ(dialog.text(repair::statusId), passedStatus);
    EXPECT_TRUE(repair::sameAsPayload(user.binary, payloads.previousModule));
    // Neither a user backup nor the standalone app was written, although the standalone box was
    // still checked.
    EXPECT_FALSE(disk::exists(repair::knownFolder(FOLDERID_LocalAppData) + L"\\MORV"));
    EXPECT_FALSE(disk::exists(standalone.maker));
}

TEST_F(SetupDialogTest, UserCopyThatCannotBeMovedRemainsAndIsReported) {
    buildVerifiedShared();
    buildBundle(user, payloads.previousModule, &payloads.metadata);  // a Resources folder: never moved
    DialogRun dialog;
    dialog.click(repair::standaloneBoxId);
    dialog.click(repair::mainButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    const Lines lines = dialog.logLines();
    ASSERT_GE(lines.size(), 3u);
    // The order at the end is fixed: the pass, the note about the extra copy, then the host hint.
    // The note does not take the pass away, but the status asks for a review.
    EXPECT_EQ(lines[lines.size() - 3], passLine);
    EXPECT_EQ(
        lines[lines.size() - 2],
        L"An extra per-user copy remains. Check %LOCALAPPDATA%\\Programs\\Common\\VST3 before rescanning.");
    EXPECT_EQ(lines.back(), hostHintLine);
    EXPECT_EQ(dialog.text(repair::statusId), L"Shared copy passed. Review the user copy.");
    EXPECT_TRUE(disk::exists(user.metadata));
    EXPECT_EQ(indexOf(lines, permissionLine), -1);  // verified already: no elevated child
}

// After a task the dialog checks again whether the standalone place is free. This test makes that
// later check fail and shows that it adds a result line without changing the outcome already
// reached.
TEST_F(SetupDialogTest, PassedTaskStaysPassedWhenTheStandaloneRecheckFails) {
    enum class Task { CheckOnly, InstallAndTest, InstallAppAlone };
    const struct {
        const char* name;
        Task task;
        std::int32_t kind;
    } cases[] = {
        {"check only, folder unresolved", Task::CheckOnly, repair::FolderUnresolved},
        {"check only, path unreadable", Task::CheckOnly, repair::PathUnreadable},
        {"install and test, path unreadable", Task::InstallAndTest, repair::PathUnreadable},
        {"install app alone, folder unresolved", Task::InstallAppAlone, repair::FolderUnresolved},
    };
    const Lines installedLines{L"Installed standalone app   " + standalone.exe,
                               L"Open MORV TESK 1.0 from Start."};
    for (const auto& check : cases) {
        SCOPED_TRACE(check.name);
        dialogtest::resetPrefix();
        // With the shared copy verified beforehand, the install needs no elevated child and no
        // permission line.
        buildVerifiedShared();
        DialogRun dialog;
        // The place of an install for all users becomes uncheckable once the task has done its
        // own checks: at once for Check only, after the program is written for the installs.
        broken = {&FOLDERID_ProgramFiles, check.kind, check.task == Task::CheckOnly ? L"" : standalone.exe};
        // Set after the dialog has opened, so the opening check still gets real answers.
        repair::knownFolderQuery = brokenKnownFolder;
        if (check.task == Task::InstallAppAlone) dialog.click(repair::sharedBoxId);
        dialog.click(check.task == Task::CheckOnly ? repair::checkButtonId : repair::mainButtonId);
        ASSERT_TRUE(dialog.waitIdle());
        repair::knownFolderQuery = SHGetKnownFolderPath;

        Lines expected;
        // Installing the app alone does not scan the shared and user copies, so its log starts
        // with the install lines.
        if (check.task != Task::InstallAppAlone)
            expected = scanLines(L"binary and scan metadata verified", L"absent");
        if (check.task != Task::CheckOnly)
            expected.insert(expected.end(), installedLines.begin(), installedLines.end());
        if (check.task != Task::InstallAppAlone) {
            expected.push_back(testingLine);
            expected.push_back(passLine);
        }
        // The recheck's result comes after the pass and before the host hint, where the task
        // leaves one.
        expected.push_back(resultOf(check.kind));
        if (check.task != Task::InstallAppAlone) expected.push_back(hostHintLine);
        EXPECT_EQ(dialog.logLines(), expected);
        // The status reports the task itself and must not turn into "Check needed".
        EXPECT_EQ(dialog.text(repair::statusId),
                  check.task == Task::InstallAppAlone ? L"Standalone installation complete" : passedStatus);
        // A place that could not be checked is not offered. The Close button comes back all the
        // same, so the user is not locked in.
        EXPECT_FALSE(dialog.isChecked(repair::standaloneBoxId));
        EXPECT_FALSE(dialog.enabled(repair::standaloneBoxId));
        EXPECT_TRUE(dialog.enabled(repair::closeButtonId));
    }
}

// Keys typed into the idle dialog after each way a task ends: the focus is back on the main
// button, Enter starts it, Tab moves on and Escape closes the dialog.
TEST_F(SetupDialogTest, IdleDialogAnswersKeysAfterEveryTask) {
    // Three endings with different disks behind them: a check that passes, an install that passes,
    // and a check that finds no shared copy.
    enum class Task { CheckOnlyPass, InstallAndTestPass, Failure };
    const struct {
        const char* name;
        Task task;
    } cases[] = {
        {"after Check only", Task::CheckOnlyPass},
        {"after Install and test", Task::InstallAndTestPass},
        {"after a failure", Task::Failure},
    };
    const Lines installedLines{L"Installed standalone app   " + standalone.exe,
                               L"Open MORV TESK 1.0 from Start."};
    for (const auto& check : cases) {
        SCOPED_TRACE(check.name);
        // Each ending is played twice with a new dialog, since Escape closes the first one before
        // Enter could be tried.
        for (const bool enter : {true, false}) {
            SCOPED_TRACE(enter ? "Enter" : "Tab, then Escape");
            dialogtest::resetPrefix();
            if (check.task != Task::Failure) buildVerifiedShared();
            // In the failure case Enter starts a real install, which the refused prompt then ends
            // in a known way.
            repair::shellExecute = check.task == Task::Failure ? refusePrompt : ShellExecuteExW;
            DialogRun dialog;
            dialog.click(check.task == Task::InstallAndTestPass ? repair::mainButtonId
                                                                : repair::checkButtonId);
            ASSERT_TRUE(dialog.waitIdle());
            EXPECT_EQ(dialog.text(repair::statusId),
                      check.task == Task::Failure ? L"Check needed" : passedStatus);
            EXPECT_EQ(dialog.focus(), dialog.control(repair::mainButtonId));
            if (!enter) {
                dialog.press(VK_TAB);
                // The Close button comes right after the main button in the template, which sets
                // the Tab order.
                EXPECT_EQ(dialog.focus(), dialog.control(repair::closeButtonId));
                dialog.press(VK_ESCAPE);
                EXPECT_TRUE(dialog.waitEnded());
                continue;
            }
            dialog.press(VK_RETURN);
            ASSERT_TRUE(dialog.waitIdle());
            // The main button's task with the boxes as the first task left them.
            const bool sharedPresent = check.task != Task::Failure;
            Lines expected =
                scanLines(sharedPresent ? L"binary and scan metadata verified" : L"absent", L"absent");
            // After an install the app is present and its box is off, so the second run skips it.
            // In the other two cases the box is still on and Enter installs the app first.
            if (check.task != Task::InstallAndTestPass)
                expected.insert(expected.end(), installedLines.begin(), installedLines.end());
            if (sharedPresent) {
                for (const std::wstring& line : {testingLine, passLine, hostHintLine})
                    expected.push_back(line);
            } else {
                // With no shared copy, the install asks for permission and the hook refuses. No
                // backup place is named, as there is nothing to back up.
                expected.push_back(permissionLine);
                expected.push_back(resultOf(repair::ElevationCancelled));
            }
            EXPECT_EQ(dialog.logLines(), expected);
            EXPECT_EQ(dialog.focus(), dialog.control(repair::mainButtonId));
            dialog.press(VK_ESCAPE);
            EXPECT_TRUE(dialog.waitEnded());
        }
    }
}

TEST_F(SetupDialogTest, HangingTestIsEndedWith28AndTheDialogCannotCloseMeanwhile) {
    buildVerifiedShared();
    // Pins the normal limit of 30 seconds, which TearDown sets again after tests that change it.
    EXPECT_EQ(repair::testTimeLimitMs, 30000u);
    // The child will not end by itself, so the dialog stays busy for as long as the checks below
    // need.
    SetEnvironmentVariableW(L"MORV_TEST_PROBE", L"hang");
    DialogRun dialog;
    const ULONGLONG start = GetTickCount64();
    dialog.click(repair::checkButtonId);
    EXPECT_EQ(dialog.text(repair::statusId), L"Testing the installed VST3");
    // Shows that a child is really running, so the disabled controls belong to a test in progress.
    EXPECT_EQ(dialogtest::runningChildren(), 1);
    for (int id : {int{repair::sharedBoxId}, int{repair::standaloneBoxId}, int{repair::mainButtonId},
                   int{repair::checkButtonId}, int{repair::closeButtonId}})
        EXPECT_FALSE(dialog.enabled(id)) << id;
    // Copying the details changes nothing and stays available during the test.
    EXPECT_TRUE(dialog.enabled(repair::copyButtonId));
    EXPECT_TRUE(dialog.closeItemGreyed());
    EXPECT_EQ(dialog.focus(), dialog.control(repair::logId));  // the pressed button gave it away

    // Escape typed and through the dialog's own key handling, the close box, and the Close command.
    dialog.press(VK_ESCAPE);
    PostMessageW(dialog.control(repair::logId), WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(dialog.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageW(dialog.window, WM_CLOSE, 0, 0);
    SendMessageW(dialog.window, WM_COMMAND, IDCANCEL, 0);
    // Only once the dialog has taken all of them does the child's time run out.
    dialog.afterPosted([] { repair::testTimeLimitMs = 1500; });
    // A wait of zero asks for the state right now: none of the five ways to close had any effect.
    EXPECT_FALSE(dialog.waitEnded(0));
    EXPECT_TRUE(IsWindow(dialog.window));

    ASSERT_TRUE(dialog.waitIdle());
    // The clock was read before the click, so the whole limit of 1500 ms lies inside the measured
    // time. A child that gave up early would fail here.
    EXPECT_GE(GetTickCount64() - start, 1500u);
    EXPECT_EQ(dialog.logLines().back(), resultOf(repair::TestTimedOut));
    EXPECT_EQ(dialog.text(repair::statusId), L"Check needed");
    EXPECT_TRUE(dialog.enabled(repair::closeButtonId));
    // The ended child leaves the process list in its own time.
    EXPECT_TRUE(dialogtest::waitUntil(10000, [] { return dialogtest::runningChildren() == 0; }));
    EXPECT_TRUE(IsWindow(dialog.window));

    // Idle again, Escape ends the dialog with 0.
    PostMessageW(dialog.control(repair::logId), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(dialog.waitEnded());
    EXPECT_TRUE(dialog.created);
}

TEST_F(SetupDialogTest, SlowInstallChildHasNoTimeLimit) {
    // The install child outlasts a short limit; the test child that follows gets the usual one.
    repair::testTimeLimitMs = 300;
    // The hook sees each new status text. The one that announces the test is the moment to raise
    // the limit, after the install child has finished.
    dialogtest::statusWatch = [](const wchar_t* text) {
        if (std::wstring(text) == L"Testing the installed VST3") repair::testTimeLimitMs = 30000;
    };
    // The install child waits 1200 ms, four times the limit of 300 ms set above, and would be
    // ended if that limit applied to it.
    SetEnvironmentVariableW(L"MORV_TEST_INSTALL_DELAY_MS", L"1200");
    DialogRun dialog;
    dialog.click(repair::standaloneBoxId);
    dialog.click(repair::mainButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    const Lines lines = dialog.logLines();
    // The verified line comes after the install child, so finding it shows that the slow install
    // was waited for.
    EXPECT_NE(indexOf(lines, verifiedLine), -1);
    EXPECT_EQ(lines.back(), hostHintLine);
    EXPECT_EQ(dialog.text(repair::statusId), passedStatus);
}

TEST_F(SetupDialogTest, ExitCodesOfTheTestChildBecomeResultLines) {
    buildVerifiedShared();
    // 65538 is 0x10000 + 2, a load failure with Windows error 2. A crash ends with the access
    // violation code 0xC0000005, which is negative as a signed 32-bit number, hence the cast.
    const std::pair<const wchar_t*, std::int32_t> cases[] = {
        {L"exit:36", repair::DropTargetMissing},
        {L"exit:96", repair::UnknownArgument},
        {L"exit:65538", 65538},
        {L"crash", static_cast<std::int32_t>(0xC0000005u)},
    };
    DialogRun dialog;
    for (const auto& [probe, kind] : cases) {
        SCOPED_TRACE(kind);
        // Set before the click, because the child gets its copy of the environment when it starts.
        // The same dialog serves all four cases.
        SetEnvironmentVariableW(L"MORV_TEST_PROBE", probe);
        dialog.click(repair::checkButtonId);
        ASSERT_TRUE(dialog.waitIdle());
        const std::wstring log = dialog.text(repair::logId);
        // The raw text is compared, not the split lines: the result must follow the testing line
        // directly and end the log with a line break.
        const std::wstring ending = testingLine + L"\r\n" + resultOf(kind) + L"\r\n";
        // Keeps the subtraction in the next line from wrapping around when the log is too short.
        ASSERT_GE(log.size(), ending.size());
        EXPECT_EQ(log.substr(log.size() - ending.size()), ending);
        EXPECT_EQ(dialog.text(repair::statusId), L"Check needed");
    }
    // These two check the wording itself. Just the start is compared for the load failure, as the
    // rest is a system message in the system's language.
    EXPECT_EQ(
        resultOf(65538).rfind(L"Result 0x00010002   Windows could not load the VST3. Windows error 2. ", 0),
        0u);
    EXPECT_EQ(
        resultOf(static_cast<std::int32_t>(0xC0000005u)).rfind(L"Result 0xC0000005   The test or setup", 0),
        0u);
}

TEST_F(SetupDialogTest, CopyDetailsPutsExactlyTheLogOnTheClipboard) {
    DialogRun dialog;
    dialog.click(repair::checkButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    // Cleared after the check has finished, so text found later can have come from the copy button
    // alone.
    clearClipboard();
    dialog.click(repair::copyButtonId);
    Lines expected = scanLines(L"absent", L"absent");
    expected.push_back(resultOf(repair::SharedBinaryMissing));
    std::wstring text;
    // Every line ends with CR LF, the last one too.
    for (const std::wstring& line : expected) text += line + L"\r\n";
    EXPECT_EQ(clipboardText(), text);
    EXPECT_EQ(dialog.text(repair::logId), text);
    // Copying moves the focus into the details box.
    EXPECT_EQ(dialog.focus(), dialog.control(repair::logId));
}

TEST_F(SetupDialogTest, SharedModuleHeldByAHostGivesResult13WithItsPath) {
    buildVerifiedShared();
    DialogRun dialog;
    // A share mode of 0 makes other attempts to open the file for reading fail while this handle
    // is open. It is taken after the dialog has opened, so the first scan still succeeds.
    HANDLE held = CreateFileW(shared.binary.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    dialog.click(repair::checkButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    CloseHandle(held);
    // The scan stops at the shared copy. The log has the header, the result and the path, but no
    // line about either copy.
    EXPECT_EQ(dialog.logLines(), (Lines{L"MORV TESK 1.0   /   Setup 104   /   x64",
                                        resultOf(repair::FileUnreadable), shared.binary}));
    EXPECT_EQ(dialog.text(repair::statusId), L"Check needed");
    EXPECT_EQ(dialog.text(repair::sharedPathId), shared.root);
}

// The first task in each case passes and fills the log. The second cannot check the shared
// location, and nothing of the first may remain.
TEST_F(SetupDialogTest, SharedLocationThatCannotBeCheckedStartsAFreshLog) {
    const struct {
        std::int32_t kind;
        std::wstring path;  // the result's path line, if any
    } cases[] = {
        {repair::FolderUnresolved, {}},
        {repair::PathUnreadable, L"C:\\Wild*card\\VST3"},
        {repair::FileUnreadable, shared.binary},
    };
    for (const auto& check : cases) {
        SCOPED_TRACE(check.kind);
        dialogtest::resetPrefix();
        buildVerifiedShared();
        DialogRun dialog;
        dialog.click(repair::checkButtonId);
        ASSERT_TRUE(dialog.waitIdle());
        // Makes sure there is an old log to be replaced; otherwise the comparison at the end would
        // prove little.
        ASSERT_EQ(dialog.logLines().back(), hostHintLine);  // the previous task's log
        HANDLE held = INVALID_HANDLE_VALUE;
        if (check.kind == repair::FileUnreadable) {
            held = CreateFileW(shared.binary.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else {
            // An empty third member arms the break at once. The kind picks between a folder that
            // cannot be resolved and one whose path cannot be looked up.
            broken = {&FOLDERID_ProgramFilesCommon, check.kind, {}};
            repair::knownFolderQuery = brokenKnownFolder;
        }
        dialog.click(repair::checkButtonId);
        ASSERT_TRUE(dialog.waitIdle());
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        repair::knownFolderQuery = SHGetKnownFolderPath;
        // The header is written before the location is checked, so it stands above the result. A
        // path line follows where the failure has a path, which an unresolved folder does not.
        Lines expected{repair::scanHeaderLine, resultOf(check.kind)};
        if (!check.path.empty()) expected.push_back(check.path);
        EXPECT_EQ(dialog.logLines(), expected);
        EXPECT_EQ(dialog.text(repair::statusId), L"Check needed");
    }
}

// Breaks the one folder that the standalone app and the user copy depend on. The shared location
// still resolves, so the main check can reach its result.
HRESULT noLocalAppData(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
    if (IsEqualGUID(id, FOLDERID_LocalAppData)) {
        *path = nullptr;
        return E_FAIL;
    }
    return SHGetKnownFolderPath(id, flags, token, path);
}

TEST_F(SetupDialogTest, UnresolvableStandaloneFolderNeverHidesTheResult) {
    DialogRun dialog;
    // Installed after the dialog opened, so the first scan and the box are normal until the task
    // runs.
    repair::knownFolderQuery = noLocalAppData;
    dialog.click(repair::checkButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    Lines expected = scanLines(L"absent", L"absent");
    // The user copy that cannot be located becomes a remark in the scan, and the task goes on to
    // the result for the shared copy.
    expected[2] = L"User copy   Could not check this location. No automatic changes if unreadable.";
    expected.push_back(resultOf(repair::SharedBinaryMissing));
    EXPECT_EQ(dialog.logLines(), expected);
    // Leaving the busy state could not check the standalone place: its box just stays off.
    EXPECT_FALSE(dialog.isChecked(repair::standaloneBoxId));
    EXPECT_FALSE(dialog.enabled(repair::standaloneBoxId));
    EXPECT_TRUE(dialog.enabled(repair::closeButtonId));

    // A handler's own failure becomes its result line.
    dialog.click(repair::sharedBoxId);
    // Clicking a box checks the standalone place again. Outside a task the failure has no other
    // report to join, so it is added to the log by itself.
    EXPECT_EQ(dialog.logLines().back(), resultOf(repair::FolderUnresolved));
    repair::knownFolderQuery = SHGetKnownFolderPath;
    // The next click asks again with the real query, so the box recovers its state and label
    // without reopening the dialog.
    dialog.click(repair::sharedBoxId);
    EXPECT_TRUE(dialog.enabled(repair::standaloneBoxId));
    EXPECT_EQ(dialog.text(repair::standaloneBoxId), L"Standalone app for this account");
}

TEST_F(SetupDialogTest, CloseEndsTheIdleDialogWithZero) {
    DialogRun dialog;
    dialog.click(repair::closeButtonId);
    // The wait is fatal, so the flag below is read after the dialog has ended.
    ASSERT_TRUE(dialog.waitEnded());
    EXPECT_TRUE(dialog.created);
}

}  // namespace
