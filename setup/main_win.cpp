// The setup's entry: one program in three roles, chosen by its command line.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "setup/command_line.h"
#include "setup/failure.h"
#include "setup/install_shared_win.h"
#include "setup/probe_win.h"
#include "setup/setup_dialog_win.h"
#include "setup/uninstall_win.h"

namespace {

// The interactive setup; without its window the program can only say so.
int runDialog(bool uninstall) {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    repair::SetupDialog dialog{};
    dialog.uninstall = uninstall;
    if (!repair::runSetupDialog(dialog)) {
        MessageBoxW(nullptr, L"Could not open setup. Try the manual installation guide.",
                    L"MORV TESK 1.0  |  VST3 repair 104", MB_OK | MB_ICONWARNING);
        return repair::exitDialogFailed;
    }
    // A child still running is neither waited for nor ended.
    if (dialog.child != nullptr) CloseHandle(dialog.child);
    return repair::exitPassed;
}

int dispatch(repair::SetupMode mode) {
    switch (mode) {
        case repair::SetupMode::Dialog:
            return runDialog(false);
        case repair::SetupMode::Uninstall:
            return runDialog(true);
        case repair::SetupMode::QuietUninstall:
            return repair::runQuietUninstall();
        case repair::SetupMode::UninstallShared:
            return repair::runChildMode([] {
                repair::uninstallShared();
                return repair::exitPassed;
            });
        case repair::SetupMode::InstallShared:
            return repair::runChildMode([] {
                repair::installShared();
                return repair::exitPassed;
            });
        case repair::SetupMode::ProbeShared:
            return repair::runChildMode([] { return probe::runShared(); });
        default:
            return repair::exitUnknownArgument;
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The program runs elevated from wherever it was extracted: never load a DLL from there.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    const repair::SetupMode mode = repair::modeOf(repair::commandArgument(GetCommandLineW()));
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    const int code = dispatch(mode);
    if (com) CoUninitialize();
    return code;
}
