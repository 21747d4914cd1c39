/*
 * Runs the setup window and drives its work as a chain of child processes. Messages go from
 * dialogProcedure into guarded handlers; runTask disables the controls, installs the standalone
 * app in this process if asked, and then starts an install child for the shared plug-in, or a test
 * child when the files are already verified. A timer polls the child so that the window keeps
 * responding, and a clean exit leads to the next step or to the final report. The caller's
 * SetupDialog carries the mode, the child handle and the log between messages. Failures end in
 * showFailure, which makes the dialog idle again.
 */
#include "setup/setup_dialog_win.h"

#include <commctrl.h>


#include "setup/failure.h"
#include "setup/failure_text.h"
#include "setup/file_checks_win.h"
#include "setup/install_shared_win.h"
#include "setup/location_status.h"
#include "setup/scan_status_win.h"
#include "setup/standalone_install_win.h"
#include "setup/uninstall_win.h"
#include "setup/uninstall_dialog_win.h"

namespace repair {
namespace {

constexpr wchar_t standaloneFreeText[] = L"Standalone app for this account";
constexpr wchar_t standaloneTakenText[] = L"Standalone app   /   Existing location left unchanged";

// On 32-bit Windows the API has another calling convention than ShellExecuteCall, so it cannot be
// assigned directly.
BOOL callShell(SHELLEXECUTEINFOW* info) {
    return ShellExecuteExW(info);
}

// Null until WM_INITDIALOG has stored the pointer; a dialog receives messages such as WM_SETFONT
// before that.
SetupDialog* dialogOf(HWND window) {
    return reinterpret_cast<SetupDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HWND control(const SetupDialog& dialog, int id) {
    return GetDlgItem(dialog.window, id);
}

bool checked(const SetupDialog& dialog, int id) {
    return IsDlgButtonChecked(dialog.window, id) == BST_CHECKED;
}

void setStatus(const SetupDialog& dialog, const wchar_t* text) {
    SetDlgItemTextW(dialog.window, statusId, text);
}

// The state of the check boxes and the main button for a known standalone location.
void applyControls(SetupDialog& dialog, bool standaloneFree) {
    // A location that is taken must also lose its check mark: runTask reads the mark and not
    // whether the box is enabled.
    if (!standaloneFree) CheckDlgButton(dialog.window, standaloneBoxId, BST_UNCHECKED);
    SetDlgItemTextW(dialog.window, standaloneBoxId,
                    standaloneFree ? standaloneFreeText : standaloneTakenText);
    EnableWindow(control(dialog, standaloneBoxId), standaloneFree);
    const bool shared = checked(dialog, sharedBoxId);
    HWND button = control(dialog, mainButtonId);
    SetWindowTextW(button, shared ? L"&Install and test" : L"&Install app");
    // The shield follows the shared box because the standalone install starts no elevated child.
    SendMessageW(button, BCM_SETSHIELD, 0, shared ? TRUE : FALSE);
    // With neither box checked there is nothing to install, and runTask would return at once.
    EnableWindow(button, shared || checked(dialog, standaloneBoxId));
}

// The controls when a location could not be checked: the uninstall keeps its own button.
void applyUncheckedControls(SetupDialog& dialog) {
    if (dialog.uninstall) return showUninstallButton(dialog, false);
    applyControls(dialog, false);
}

// Moves the focus as the dialog manager does, so that the default button follows it.
void focusOn(SetupDialog& dialog, int id) {
    SendMessageW(dialog.window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control(dialog, id)), TRUE);
}

// Idle again: Enter and Escape start from the main button, when it can take the focus.
void returnFocus(SetupDialog& dialog) {
    if (IsWindowEnabled(control(dialog, mainButtonId))) focusOn(dialog, mainButtonId);
}

void enableTaskControls(SetupDialog& dialog, bool enable) {
    for (int id :
         {int{sharedBoxId}, int{standaloneBoxId}, int{mainButtonId}, int{checkButtonId}, int{closeButtonId}})
        EnableWindow(control(dialog, id), enable);
    // Graying SC_CLOSE also disables the close button in the title bar.
    EnableMenuItem(GetSystemMenu(dialog.window, FALSE), SC_CLOSE,
                   MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// Enables all the task controls, whatever the location allows, so callers follow it with
// updateControls or its fallback. Killing a timer that is not running does no harm, which lets
// this serve tasks that never started a child.
void leaveBusy(SetupDialog& dialog) {
    enableTaskControls(dialog, true);
    dialog.mode = ChildMode::Idle;
    KillTimer(dialog.window, pollTimerId);
}

void applyScan(SetupDialog& dialog) {
    // The fresh log comes first, so that a shared location that cannot be checked at all (10 to 13)
    // still puts its result line under this task's header.
    dialog.log.clear();
    appendLog(dialog, scanHeaderLine);
    // Shown before the scan, so that the path is already in place if scanStatus throws.
    SetDlgItemTextW(dialog.window, sharedPathId, sharedLocation().root.c_str());
    const ScanReport report = scanStatus();
    SetDlgItemTextW(dialog.window, sharedPathId, report.sharedRoot.c_str());
    // The report starts with its own header line, so the provisional one is dropped.
    dialog.log.clear();
    for (const std::wstring& line : report.lines) appendLog(dialog, line);
}

// Classifies the files on disk afresh, so that a child's exit code of 0 is not the sole evidence
// of a good install.
void requireSharedVerified() {
    if (classifyLocation(sharedLocation(), loadPayloadSet()) != LocationStatus::Verified)
        throw Failure{SharedFolderMismatch, {}};
}

HANDLE startInstallChild(SetupDialog& dialog, const std::wstring& program) {
    setStatus(dialog, L"Installing for all users");
    appendLog(dialog, L"Windows will request permission to write to Common Files.");
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // SEE_MASK_NOCLOSEPROCESS provides the handle that pollChild waits on; SEE_MASK_FLAG_NO_UI
    // keeps the shell's error boxes away, as the log reports the failure.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = dialog.window;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = L"--install-shared";
    info.nShow = SW_SHOWNORMAL;
    // A declined prompt is the user's decision and gets a kind of its own, apart from a child that
    // could not start.
    if (!shellExecute(&info))
        throw Failure{GetLastError() == ERROR_CANCELLED ? ElevationCancelled : ChildNotStarted, {}};
    return info.hProcess;
}

HANDLE startTestChild(SetupDialog& dialog, const std::wstring& program) {
    setStatus(dialog, L"Testing the installed VST3");
    appendLog(dialog, L"Checking the editor drop target and testing MIDI at 48 kHz. No speakers are used.");
    // Quoted because the path may contain spaces, and held in a string of its own because
    // CreateProcessW may write to the command line buffer.
    std::wstring commandLine = L"\"" + program + L"\" --probe-shared";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        throw Failure{ChildNotStarted, {}};
    // The process handle alone is polled; the thread handle would otherwise stay open.
    CloseHandle(process.hThread);
    return process.hProcess;
}

// The child's result, or nothing yet while it may go on running.
bool childResult(SetupDialog& dialog, std::int32_t& result) {
    // A timeout of 0 just asks for the state, so the window's thread never blocks here.
    const DWORD wait = WaitForSingleObject(dialog.child, 0);
    if (wait == WAIT_OBJECT_0) {
        DWORD code = 0;
        // An exit code that cannot be read counts as a failure, as does a failed wait below, so
        // that polling comes to an end.
        result = GetExitCodeProcess(dialog.child, &code) ? static_cast<std::int32_t>(code) : ChildNotStarted;
        return true;
    }
    if (wait != WAIT_TIMEOUT) {
        result = ChildNotStarted;
        return true;
    }
    // The time limit holds for the test alone; an install or uninstall child may take as long as
    // it needs. With the default 30 000 ms, a test started at tick 5 000 is ended by the first
    // poll at tick 35 000 or later.
    if (dialog.mode != ChildMode::Testing || GetTickCount64() - dialog.childStart < testTimeLimitMs)
        return false;
    TerminateProcess(dialog.child, TestTimedOut);
    // TerminateProcess returns without waiting for the process to end, so the result is set here
    // and not read from the exit code.
    result = TestTimedOut;
    return true;
}

// After a passed test: true when an extra per-user copy remains.
bool settleUserCopy(SetupDialog& dialog) {
    if (dialog.installMode) {
        // Kept is assumed until the backup reports otherwise: a backup that throws does not undo
        // the passed test, it just leads to the hint about the extra copy.
        UserCopyResult copy{UserCopyOutcome::Kept, {}};
        try {
            copy = backUpUserCopy();
        } catch (...) {
            copy.outcome = UserCopyOutcome::Kept;
        }
        if (copy.outcome == UserCopyOutcome::BackedUp) appendLog(dialog, L"Backup   " + copy.backupPath);
        return copy.outcome == UserCopyOutcome::Kept;
    }
    if (pathKind(userLocation().bundle) != PathKind::Missing)
        appendLog(
            dialog,
            L"Check only did not change the user copy. Install and test can back up a matching old copy.");
    return false;
}

// A passed install can be removed from "Apps & features"; only a failure to say so is logged.
void registerAfterInstall(SetupDialog& dialog) {
    try {
        registerUninstall();
    } catch (...) {
        appendLog(dialog, entryNotWrittenLine);
    }
}

void finishPassedTest(SetupDialog& dialog) {
    // The files are classified once more, since they may have changed while the test ran.
    requireSharedVerified();
    appendLog(dialog,
              L"PASS   Build 104 loaded, registered the editor for drops and rendered stereo from MIDI.");
    const bool extraCopy = settleUserCopy(dialog);
    if (dialog.installMode) registerAfterInstall(dialog);
    // Leaving the busy state can add a result line of its own, so it comes before the closing
    // lines and the final status.
    setBusy(dialog, false);
    if (extraCopy) {
        appendLog(dialog,
                  L"An extra per-user copy remains. Check %LOCALAPPDATA%\\Programs\\Common\\VST3 before "
                  L"rescanning.");
        setStatus(dialog, L"Shared copy passed. Review the user copy.");
    } else {
        setStatus(dialog, L"Passed   /   Rescan instruments in your DAW");
    }
    appendLog(
        dialog,
        L"FL Studio   Open MORV on a new channel. Look for INSTRUMENT / 104. Drag a WAV of your own onto the "
        L"sample panel, or click Load sample.");
}

// Chooses the next step from what is on disk. Verified files go straight to the test, so repeating
// an install brings no elevation prompt. A check never starts the install child: for Absent,
// Incomplete and OldBuild it throws the kind that describes the state.
void startSharedWork(SetupDialog& dialog, bool install) {
    const BundleLocation shared = sharedLocation();
    switch (classifyLocation(shared, loadPayloadSet())) {
        case LocationStatus::Absent:
            if (!install) throw Failure{SharedBinaryMissing, {}};
            return startChild(dialog, ChildMode::Installing);
        case LocationStatus::Incomplete:
            if (!install) throw Failure{SharedFolderMismatch, {}};
            return startChild(dialog, ChildMode::Installing);
        case LocationStatus::OldBuild:
            if (!install) throw Failure{EarlierBuildFound, {}};
            appendLog(dialog, L"Backup location   " + parentOf(shared.root) + L"\\MORV\\VST3 Backups");
            return startChild(dialog, ChildMode::Installing);
        case LocationStatus::Verified:
            return startChild(dialog, ChildMode::Testing);
        // A folder in any other state is left alone, for an install as well as for a check.
        default:
            throw Failure{ForeignAtDestination, {}};
    }
}

void copyDetails(SetupDialog& dialog) {
    HWND log = control(dialog, logId);
    SendMessageW(log, EM_SETSEL, 0, -1);
    SendMessageW(log, WM_COPY, 0, 0);
    // An edit control normally shows its selection only while it has the focus.
    SetFocus(log);
}

void initialise(SetupDialog& dialog) {
    // LR_SHARED leaves the icon to the system, so it must not be destroyed here.
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                               LR_DEFAULTCOLOR | LR_SHARED));
    SendMessageW(dialog.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    if (dialog.uninstall) return initialiseUninstall(dialog);
    CheckDlgButton(dialog.window, sharedBoxId, BST_CHECKED);
    if (standaloneLocationFree()) CheckDlgButton(dialog.window, standaloneBoxId, BST_CHECKED);
    // The button's text and shield depend on the boxes set above. The scan comes last because it
    // may throw, and the controls are then already consistent.
    updateControls(dialog);
    applyScan(dialog);
}

// Ends the dialog only while no task runs: the shell may deliver a close request while its prompt
// is open, before the elevated child's handle is stored and the mode leaves Idle.
void closeRequest(SetupDialog& dialog) {
    if (dialog.mode == ChildMode::Idle && IsWindowEnabled(control(dialog, closeButtonId)))
        EndDialog(dialog.window, 0);
}

bool handleCommand(SetupDialog& dialog, int id) {
    switch (id) {
        case mainButtonId:
            if (dialog.uninstall)
                runUninstall(dialog);
            else
                runTask(dialog, true);
            return true;
        case checkButtonId:
            // In uninstall mode the command is consumed without effect.
            if (!dialog.uninstall) runTask(dialog, false);
            return true;
        case copyButtonId:
            copyDetails(dialog);
            return true;
        case sharedBoxId:
        case standaloneBoxId:
            updateControls(dialog);
            return true;
        case closeButtonId:
            closeRequest(dialog);
            return true;
        default:
            return false;
    }
}

// Every handler runs inside this guard: a failure becomes the result line and the dialog stays idle.
template <class Handler>
void guarded(SetupDialog& dialog, Handler handler) {
    // An exception must not unwind out of the dialog procedure into Windows code, so the last
    // handler takes everything that is not a Failure.
    try {
        handler();
    } catch (const Failure& failure) {
        showFailure(dialog, failure.kind);
        if (!failure.path.empty()) appendLog(dialog, failure.path);
    } catch (...) {
        showFailure(dialog, UnexpectedException);
    }
}

INT_PTR handle(SetupDialog& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Set after a handler has done its work, so a message whose handler throws is reported as not
    // handled.
    bool handled = false;
    guarded(dialog, [&] {
        switch (message) {
            case WM_DRAWITEM:
                if (wParam != headerId) return;
                paintHeader(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                handled = true;
                return;
            case WM_TIMER:
                if (wParam != pollTimerId) return;
                pollChild(dialog);
                handled = true;
                return;
            case WM_COMMAND:
                handled = handleCommand(dialog, LOWORD(wParam));
                return;
            case WM_CLOSE:
                closeRequest(dialog);
                handled = true;
                return;
            default:
                return;
        }
    });
    return handled ? TRUE : FALSE;
}

}  // namespace

ShellExecuteCall shellExecute = callShell;
Milliseconds testTimeLimitMs = 30000;

INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<SetupDialog*>(lParam);
        // Pointer and window are stored before initialise runs: its calls send messages that come
        // back through dialogOf, and control() needs the window.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
        dialog->window = window;
        guarded(*dialog, [&] { initialise(*dialog); });
        // TRUE lets the dialog manager set the initial focus.
        return TRUE;
    }
    SetupDialog* dialog = dialogOf(window);
    if (dialog == nullptr) return FALSE;
    return handle(*dialog, message, wParam, lParam);
}

// Returns after the dialog has closed, so the caller may keep the SetupDialog on its stack.
// DialogBoxParamW gives -1 when the window cannot be created, while closeRequest ends it with 0.
bool runSetupDialog(SetupDialog& dialog) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialogTemplateId), nullptr,
                           dialogProcedure, reinterpret_cast<LPARAM>(&dialog)) != -1;
}

void appendLog(SetupDialog& dialog, const std::wstring& line) {
    // dialog.log holds the whole text and the control gets a copy, so after a clear() the window
    // keeps its old lines until the next append.
    dialog.log += line;
    dialog.log += L"\r\n";
    HWND log = control(dialog, logId);
    SetWindowTextW(log, dialog.log.c_str());
    const auto end = static_cast<WPARAM>(GetWindowTextLengthW(log));
    // An empty selection at the end moves the caret there, and the next message scrolls it into
    // view.
    SendMessageW(log, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

void setBusy(SetupDialog& dialog, bool busy) {
    if (busy) {
        // Disabling the focused button would leave the focus on no window and the dialog deaf to
        // its keys: the log, which stays usable, takes the focus first.
        focusOn(dialog, logId);
        enableTaskControls(dialog, false);
        return;
    }
    leaveBusy(dialog);
    // Only a task that passed leaves the busy state here: a standalone location that cannot be
    // checked again adds its own result line and keeps its box off, but the pass stands.
    try {
        updateControls(dialog);
    } catch (const Failure& failure) {
        applyUncheckedControls(dialog);
        appendLog(dialog, resultLine(failure.kind, systemText));
    }
    returnFocus(dialog);
}

// May throw when the standalone location cannot be checked; setBusy and showFailure catch that and
// use applyUncheckedControls.
void updateControls(SetupDialog& dialog) {
    if (dialog.uninstall) return updateUninstallControls(dialog);
    applyControls(dialog, standaloneLocationFree());
}


void runTask(SetupDialog& dialog, bool install) {
    if (dialog.mode != ChildMode::Idle) return;
    const bool shared = checked(dialog, sharedBoxId);
    const bool standalone = checked(dialog, standaloneBoxId);
    if (install && !shared && !standalone) return;
    // The mode stays Idle until watchChild sets it, so up to then the disabled controls keep a
    // second task from starting.
    setBusy(dialog, true);
    dialog.installMode = install;
    // A check concerns the shared plug-in whichever boxes are set. An install of the standalone
    // app alone needs no scan and starts with an empty log.
    if (!install || shared)
        applyScan(dialog);
    else
        dialog.log.clear();
    // Runs to its end in this process before any child starts; if it throws, the shared part is
    // not begun.
    if (install && standalone) {
        installStandalone([&dialog](const std::wstring& line) { appendLog(dialog, line); });
        // No child means no later poll to finish the task, so it is completed here. With both
        // boxes set, finishPassedTest registers the uninstall entry after the test.
        if (!shared) {
            registerAfterInstall(dialog);
            setBusy(dialog, false);
            setStatus(dialog, L"Standalone installation complete");
            return;
        }
    }
    startSharedWork(dialog, install);
}

void startChild(SetupDialog& dialog, ChildMode mode) {
    const std::wstring program = ownProgramPath();
    HANDLE process =
        mode == ChildMode::Installing ? startInstallChild(dialog, program) : startTestChild(dialog, program);
    watchChild(dialog, process, mode);
}

// Takes over the process handle: it is closed by pollChild, below when the timer fails, or by the
// program's entry if the dialog ends first.
void watchChild(SetupDialog& dialog, HANDLE process, ChildMode mode) {
    if (process == nullptr) throw Failure{ChildNotStarted, {}};
    dialog.child = process;
    dialog.mode = mode;
    dialog.childStart = GetTickCount64();
    if (SetTimer(dialog.window, pollTimerId, pollPeriodMs, nullptr) == 0) {
        CloseHandle(dialog.child);
        dialog.child = nullptr;
        throw Failure{ChildNotStarted, {}};
    }
}

void pollChild(SetupDialog& dialog) {
    // A WM_TIMER already in the queue can still arrive after the timer was killed and the child
    // cleared.
    if (dialog.child == nullptr) return;
    std::int32_t result = 0;
    if (!childResult(dialog, result)) return;
    // The timer and the handle are given up before the result is acted on, because the next step
    // may store a new child in the same fields.
    KillTimer(dialog.window, pollTimerId);
    CloseHandle(dialog.child);
    dialog.child = nullptr;
    // Placed before the test for failure, so finishUninstall also receives results other than 0.
    if (dialog.mode == ChildMode::Uninstalling) return finishUninstall(dialog, result);
    if (result != 0) return showFailure(dialog, result);
    if (dialog.mode == ChildMode::Installing) {
        // The install child reported success; the files must now classify as Verified before the
        // test child loads them.
        requireSharedVerified();
        appendLog(dialog, L"Verified both files in the shared VST3 folder.");
        return startChild(dialog, ChildMode::Testing);
    }
    finishPassedTest(dialog);
}

void showFailure(SetupDialog& dialog, std::int32_t kind) {
    // Called directly and not through setBusy, which would log a second result line if the
    // location check failed as well.
    leaveBusy(dialog);
    // A second failure of the location check must not hide the first: the box just stays off.
    try {
        updateControls(dialog);
    } catch (...) {
        applyUncheckedControls(dialog);
    }
    returnFocus(dialog);
    setStatus(dialog, L"Check needed");
    appendLog(dialog, resultLine(kind, systemText));
}

}  // namespace repair
