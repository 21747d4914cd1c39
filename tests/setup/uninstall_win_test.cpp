// The uninstall after a real install through the dialog: the quiet run that the "Apps & features"
// entry starts, the dialog run, and what each leaves in place.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_driver_win.h"
#include "disk_win.h"
#include "setup/failure.h"
#include "setup/failure_text.h"
#include "setup/file_checks_win.h"
#include "setup/standalone_install_win.h"
#include "setup/uninstall_win.h"

namespace {

using dialogtest::clipboardText;
using dialogtest::DialogRun;

// The registry value `name` of the entry, or "<missing>".
std::wstring entryValue(const wchar_t* name) {
    // The size passed is in bytes, not characters. A value of another type than REG_SZ, or one too
    // long for the 1024 characters, also fails the call and so reads as "<missing>".
    wchar_t value[1024] = {};
    DWORD bytes = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, repair::uninstallKey, name, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
        ERROR_SUCCESS)
        return L"<missing>";
    return value;
}

// Opens the key itself rather than a value, so an entry that has lost its values still counts as
// present.
bool entryExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, repair::uninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Runs a command line and returns its exit code once it has ended.
DWORD run(std::wstring commandLine) {
    // The command line is taken by value because CreateProcessW needs a buffer it may write to. A
    // program that cannot be started gives 0xFFFFFFFF, which matches none of the codes the tests
    // expect.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 0xFFFFFFFFu;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0xFFFFFFFFu;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
}

// Removes the setup copies a quiet run moved into the temporary folder and returns how many were
// byte-identical to this program.
int takeMovedCopies() {
    // GetTempPathW fills the buffer before the string is built from it, and its result is the
    // length. The path ends in a backslash, so file names are appended directly.
    wchar_t folder[MAX_PATH + 1] = {};
    const std::wstring temp(folder, GetTempPathW(MAX_PATH + 1, folder));
    const std::string own = disk::readFile(repair::ownProgramPath());
    int same = 0;
    for (const std::wstring& name : dialogtest::entries(temp)) {
        // A search allowed to match at position 0 only, which makes it a "starts with" test.
        if (name.rfind(L"MORV-Setup-104-", 0) != 0) continue;
        if (disk::readFile(temp + name) == own) ++same;
        DeleteFileW((temp + name).c_str());
    }
    return same;
}

// Takes the place of ShellExecuteExW and fails as Windows does when the user declines the
// elevation prompt: FALSE, with ERROR_CANCELLED as the last error.
BOOL refusePrompt(SHELLEXECUTEINFOW*) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
}

// Fails for the common files folder alone and passes every other query to Windows, so a test sees
// the loss of just the shared location.
HRESULT noCommonFiles(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path) {
    if (IsEqualGUID(id, FOLDERID_ProgramFilesCommon)) {
        *path = nullptr;
        return E_FAIL;
    }
    return SHGetKnownFolderPath(id, flags, token, path);
}

// Gives each test a reset prefix and a snapshot taken before its install. Tests compare later
// snapshots with it, or with one taken after the install.
class Uninstall : public ::testing::Test {
  protected:
    void SetUp() override {
        // The order matters: the locations are read after the reset, the folders are made before
        // the snapshot, and the snapshot comes last. Moved copies left from earlier are cleared
        // here, or they could be counted as this test's own.
        dialogtest::resetPrefix();
        SetEnvironmentVariableW(L"MORV_TEST_PROBE", L"exit:0");
        shared = repair::sharedLocation();
        standalone = repair::standaloneLocation();
        // Folders a user's machine has anyway, so that the comparison sees only the setup's work.
        disk::makeFolders(shared.root);
        disk::makeFolders(standalone.programs);
        takeMovedCopies();
        before = everything();
    }
    void TearDown() override {
        // Both hooks outlast a single test, and a failed ASSERT can leave a test before it
        // restores them, so they are put back here in every case.
        repair::shellExecute = ShellExecuteExW;
        repair::knownFolderQuery = SHGetKnownFolderPath;
        dialogtest::resetPrefix();
        takeMovedCopies();
    }

    // Every place the install and the uninstall touch, with the entry's command lines.
    disk::Tree everything() const {
        // Each file is keyed by its root and its path below it, so equal relative paths under two
        // roots stay apart.
        disk::Tree tree;
        const std::wstring local = repair::knownFolder(FOLDERID_LocalAppData);
        for (const std::wstring& root : {repair::knownFolder(FOLDERID_ProgramFilesCommon), local + L"\\Programs",
                                         local + L"\\MORV", repair::knownFolder(FOLDERID_Programs)})
            for (const auto& [path, content] : disk::snapshot(root)) tree[root + L"\\" + path] = content;
        // The entry joins the tree as if it were a file, so one comparison covers disk and
        // registry. Only its presence is recorded, not its values.
        tree[L"entry"] = entryExists() ? "present" : "absent";
        return tree;
    }

    // A failed ASSERT ends this helper but not the test that called it.
    void installThroughTheDialog() {
        DialogRun dialog;
        ASSERT_TRUE(dialog.isChecked(repair::standaloneBoxId));
        dialog.click(repair::mainButtonId);
        ASSERT_TRUE(dialog.waitIdle());
        ASSERT_EQ(dialog.text(repair::statusId), L"Passed   /   Rescan instruments in your DAW");
        ASSERT_TRUE(entryExists());
    }

    // Runs exactly what is registered, so the quoting and switches in the entry are tested too.
    // With no entry the command is "<missing>", which cannot start, and the result is 0xFFFFFFFF.
    DWORD quietUninstall() { return run(entryValue(L"QuietUninstallString")); }

    repair::BundleLocation shared;
    repair::StandaloneLocation standalone;
    disk::Tree before;
};

TEST_F(Uninstall, APassedInstallRegistersTheEntryAndItsSetupCopy) {
    installThroughTheDialog();
    const std::wstring copy = standalone.app + L"\\MORV-Setup-104.exe";
    const struct {
        const wchar_t* name;
        std::wstring value;
    } values[] = {
        {L"DisplayName", L"MORV TESK 1.0"},
        {L"DisplayVersion", L"1.0.0.104"},
        {L"Publisher", L"MORV"},
        {L"InstallLocation", standalone.app},
        {L"DisplayIcon", copy + L",0"},
        {L"UninstallString", L"\"" + copy + L"\" --uninstall"},
        {L"QuietUninstallString", L"\"" + copy + L"\" --uninstall --quiet"},
    };
    for (const auto& value : values) EXPECT_EQ(entryValue(value.name), value.value) << value.name;
    // The registered copy is this very program, byte for byte, which is why tests can also run
    // their own file with the same switches.
    EXPECT_EQ(disk::readFile(copy), disk::readFile(repair::ownProgramPath()));
}

TEST_F(Uninstall, TheEntrysQuietRunLeavesEverythingAsBeforeTheInstallAndASecondRunPasses) {
    installThroughTheDialog();
    EXPECT_EQ(quietUninstall(), 0u);
    // The snapshot does not cover the temporary folder, so the moved copy is counted separately.
    EXPECT_EQ(disk::differences(before, everything()), "");
    // The running copy cannot delete itself: it left the program's folder for the temporary one.
    EXPECT_EQ(takeMovedCopies(), 1);
    // Nothing is left to remove: this program run the same way does nothing and passes.
    EXPECT_EQ(run(L"\"" + repair::ownProgramPath() + L"\" --uninstall --quiet"), 0u);
    EXPECT_EQ(disk::differences(before, everything()), "");
}

TEST_F(Uninstall, AChangedModuleStaysAndEverythingElseGoes) {
    installThroughTheDialog();
    std::string changed = disk::readFile(shared.binary);
    // Flips the lowest bit of the middle byte, for example 0x40 to 0x41. The size stays the same,
    // so only the content gives the change away.
    changed[changed.size() / 2] ^= 0x01;
    disk::writeFile(shared.binary, changed);
    // Taken after the change, so the comparison expects the altered module itself and the rest of
    // its bundle to stay.
    const disk::Tree bundle = disk::snapshot(shared.bundle);
    EXPECT_EQ(quietUninstall(), 0u);
    EXPECT_EQ(disk::differences(bundle, disk::snapshot(shared.bundle)), "");
    EXPECT_FALSE(disk::exists(standalone.exe));
    EXPECT_FALSE(disk::exists(repair::shortcutPath()));
    EXPECT_FALSE(entryExists());
}

TEST_F(Uninstall, AModuleAHostHoldsOpenIs24AndLeavesEverythingInPlace) {
    installThroughTheDialog();
    const disk::Tree installed = everything();
    // A host that loaded the module reads it and lets others read it.
    const HANDLE host = CreateFileW(shared.binary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    // The handle shares reading but not deletion, so Windows refuses to delete or rename the
    // module while it is open.
    ASSERT_NE(host, INVALID_HANDLE_VALUE);
    EXPECT_EQ(quietUninstall(), 24u);
    // Closed only after the quiet run has ended; earlier, the run could find the module free.
    CloseHandle(host);
    // The comparison includes the standalone program, the shortcut and the entry, so one held
    // module must stop the whole uninstall and not just its own part.
    EXPECT_EQ(disk::differences(installed, everything()), "");
}

TEST_F(Uninstall, TheDialogLogsEachRemovalAndKeepsTheBackups) {
    // Puts an earlier module in place first, so that the install has something to back up.
    disk::makeFolders(shared.arch);
    disk::writeFile(shared.binary, repair::loadPayloadSet().previousModule);
    installThroughTheDialog();
    const std::wstring backups = repair::parentOf(shared.root) + L"\\MORV\\VST3 Backups";
    ASSERT_TRUE(disk::exists(backups + L"\\MORV TESK 1.0 - Before 104 - 1.bak"));
    DialogRun dialog(true);
    EXPECT_EQ(dialog.text(repair::mainButtonId), L"&Uninstall");
    EXPECT_FALSE(IsWindowVisible(dialog.control(repair::checkButtonId)));
    dialog.click(repair::mainButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    const std::wstring copy = standalone.app + L"\\MORV-Setup-104.exe";
    // Compared as a whole, so the order counts and no further line may appear. The entry's removal
    // has no line here and is checked separately below.
    const std::vector<std::wstring> expected = {
        repair::uninstallHeaderLine,
        repair::uninstallPermissionLine,
        repair::removedPrefix + shared.bundle,
        repair::removedPrefix + standalone.exe,
        repair::removedPrefix + repair::shortcutPath(),
        repair::removedPrefix + copy,
        repair::backupsKeptPrefix + backups,
    };
    EXPECT_EQ(dialog.logLines(), expected);
    EXPECT_EQ(dialog.text(repair::statusId), repair::uninstalledStatus);
    EXPECT_TRUE(disk::exists(backups + L"\\MORV TESK 1.0 - Before 104 - 1.bak"));
    EXPECT_FALSE(disk::exists(shared.bundle));
    EXPECT_FALSE(disk::exists(standalone.maker));
    EXPECT_FALSE(entryExists());
    dialog.click(repair::copyButtonId);
    EXPECT_EQ(clipboardText(), dialog.text(repair::logId));
}

TEST_F(Uninstall, ARefusedPromptIs26AndChangesNothing) {
    installThroughTheDialog();
    const disk::Tree installed = everything();
    // Swapped in after the install, so that only the uninstall meets the refusal.
    repair::shellExecute = refusePrompt;
    DialogRun dialog(true);
    dialog.click(repair::mainButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    EXPECT_EQ(dialog.logLines().back(), repair::resultLine(26, repair::systemText));
    EXPECT_EQ(dialog.text(repair::statusId), L"Check needed");
    EXPECT_EQ(disk::differences(installed, everything()), "");
}

TEST_F(Uninstall, ASharedLocationLostWhileTheElevatedPartRunsKeepsTheUninstallButton) {
    installThroughTheDialog();
    DialogRun dialog(true);
    dialog.click(repair::mainButtonId);  // returns with the elevated part started
    // Swapped in only once the click has returned, so the elevated part was started with the real
    // folders and the failure strikes while the dialog waits for it.
    repair::knownFolderQuery = noCommonFiles;
    ASSERT_TRUE(dialog.waitIdle());
    repair::knownFolderQuery = SHGetKnownFolderPath;
    EXPECT_EQ(dialog.logLines().back(), repair::resultLine(repair::FolderUnresolved, repair::systemText));
    EXPECT_EQ(dialog.text(repair::statusId), L"Check needed");
    // The failed run must leave the dialog ready for another try, with the button's label
    // unchanged and the button enabled.
    EXPECT_EQ(dialog.text(repair::mainButtonId), L"&Uninstall");
    EXPECT_TRUE(dialog.enabled(repair::mainButtonId));
}

TEST_F(Uninstall, TheDialogWithNothingInstalledSaysSoAndPasses) {
    DialogRun dialog(true);
    dialog.click(repair::mainButtonId);
    ASSERT_TRUE(dialog.waitIdle());
    // With nothing installed the header is followed directly by the closing line; the permission
    // line of a real removal must not appear.
    EXPECT_EQ(dialog.logLines(),
              (std::vector<std::wstring>{repair::uninstallHeaderLine, repair::nothingToRemoveLine}));
    EXPECT_EQ(dialog.text(repair::statusId), repair::uninstalledStatus);
    EXPECT_EQ(disk::differences(before, everything()), "");
}

}  // namespace
