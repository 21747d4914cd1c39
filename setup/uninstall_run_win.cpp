// Starting the elevated part of the uninstall, and the whole uninstall without a window.
#include "setup/command_line.h"
#include "setup/failure.h"
#include "setup/setup_dialog_win.h"
#include "setup/uninstall_win.h"

namespace repair {

HANDLE startUninstallChild(HWND owner) {
    const std::wstring program = ownProgramPath();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = L"--uninstall-shared";
    info.nShow = SW_SHOWNORMAL;
    if (!shellExecute(&info))
        throw Failure{GetLastError() == ERROR_CANCELLED ? ElevationCancelled : ChildNotStarted, {}};
    if (info.hProcess == nullptr) throw Failure{ChildNotStarted, {}};
    return info.hProcess;
}

int runQuietUninstall() {
    return runChildMode([] {
        if (sharedBundlePresent()) {
            const HANDLE child = startUninstallChild(nullptr);
            DWORD code = 0;
            if (WaitForSingleObject(child, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(child, &code))
                code = ChildNotStarted;
            CloseHandle(child);
            // A bundle that is not this package's stays where it is; the account's part goes on.
            if (code != 0 && code != static_cast<DWORD>(ForeignAtDestination)) return static_cast<int>(code);
        }
        uninstallForUser([](const std::wstring&) {});
        return exitPassed;
    });
}

}  // namespace repair
