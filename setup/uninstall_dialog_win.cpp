// The setup dialog as the uninstall: the same window, its own log and one task.
#include "setup/uninstall_dialog_win.h"

#include <commctrl.h>

#include "setup/command_line.h"

#include "setup/failure.h"
#include "setup/failure_text.h"
#include "setup/file_checks_win.h"
#include "setup/location_status.h"
#include "setup/uninstall_win.h"

namespace repair {

void initialiseUninstall(SetupDialog& dialog) {
    SetWindowTextW(dialog.window, uninstallCaption);
    for (int id : {int{sharedBoxId}, int{sharedPathId}, int{standaloneBoxId}, int{checkButtonId}})
        ShowWindow(GetDlgItem(dialog.window, id), SW_HIDE);
    SetDlgItemTextW(dialog.window, noticeId, uninstallNotice);
    updateUninstallControls(dialog);
    dialog.log.clear();
    appendLog(dialog, uninstallHeaderLine);
    appendLog(dialog, destinationLinePrefix + sharedLocation().bundle);
}

// Asks again on each call, so the shield follows whether a shared bundle is there at that moment.
void updateUninstallControls(SetupDialog& dialog) { showUninstallButton(dialog, sharedBundlePresent()); }

void showUninstallButton(SetupDialog& dialog, bool elevated) {
    HWND button = GetDlgItem(dialog.window, mainButtonId);
    SetWindowTextW(button, uninstallButton);
    SendMessageW(button, BCM_SETSHIELD, 0, elevated ? TRUE : FALSE);
    EnableWindow(button, TRUE);
}

void runUninstall(SetupDialog& dialog) {
    // Ignores another start while a child is still running.
    if (dialog.mode != ChildMode::Idle) return;
    setBusy(dialog, true);
    dialog.log.clear();
    appendLog(dialog, uninstallHeaderLine);
    // Without a bundle no child is started and no permission asked. The mode is still not
    // Uninstalling, which finishUninstall uses to tell the two ways in apart.
    if (!sharedBundlePresent()) return finishUninstall(dialog, exitPassed);
    SetDlgItemTextW(dialog.window, statusId, uninstallingStatus);
    appendLog(dialog, uninstallPermissionLine);
    // A declined prompt throws from startUninstallChild, so watchChild is never entered without a
    // process handle.
    watchChild(dialog, startUninstallChild(dialog.window), ChildMode::Uninstalling);
}

// A foreign bundle is reported and the account's part still runs, while other failures stop before
// anything of the account is touched. After a child has run, the mode must still be Uninstalling
// on entry, or the bundle's removal is not logged.
void finishUninstall(SetupDialog& dialog, std::int32_t sharedResult) {
    const std::wstring bundle = sharedLocation().bundle;
    if (sharedResult == ForeignAtDestination) {
        appendLog(dialog, leftInPlacePrefix + bundle);
        appendLog(dialog, failureMessage(ForeignAtDestination, nullptr));
    } else if (sharedResult != exitPassed) {
        return showFailure(dialog, sharedResult);
    } else if (dialog.mode == ChildMode::Uninstalling) {
        appendLog(dialog, removedPrefix + bundle);
    }
    // An unchanged log length means uninstallForUser found nothing to report. The line saying so
    // appears only if no child ran either.
    const std::size_t before = dialog.log.size();
    uninstallForUser([&dialog](const std::wstring& line) { appendLog(dialog, line); });
    if (dialog.log.size() == before && dialog.mode != ChildMode::Uninstalling)
        appendLog(dialog, nothingToRemoveLine);
    // Comes after that comparison, so kept backups do not count as something removed.
    logKeptBackups([&dialog](const std::wstring& line) { appendLog(dialog, line); });
    setBusy(dialog, false);
    SetDlgItemTextW(dialog.window, statusId, uninstalledStatus);
}

}  // namespace repair
