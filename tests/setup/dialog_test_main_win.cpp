// The dialog's tests. The dialog starts its children from its own program, here this one: with
// --install-shared it is the real shared install; with --probe-shared it runs the real test host,
// or, as MORV_TEST_PROBE says, a test child that hangs ("hang"), crashes ("crash") or exits with a
// number ("exit:N"); MORV_TEST_INSTALL_DELAY_MS makes the install child wait before it works.
// Kept as the setup copy beside the standalone program, it is also the uninstall and its child.
#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "setup/command_line.h"
#include "setup/failure.h"
#include "setup/install_shared_win.h"
#include "setup/probe_win.h"
#include "setup/uninstall_win.h"

namespace {

int probeStandIn() {
    wchar_t value[64] = {};
    const DWORD length = GetEnvironmentVariableW(L"MORV_TEST_PROBE", value, 64);
    const std::wstring mode(value, length < 64 ? length : 0);
    if (mode == L"hang") {
        Sleep(120000);
        return 0;
    }
    if (mode == L"crash") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (mode.rfind(L"exit:", 0) == 0) return static_cast<int>(std::wcstoul(mode.c_str() + 5, nullptr, 10));
    return probe::runShared();
}

void installDelay() {
    wchar_t value[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"MORV_TEST_INSTALL_DELAY_MS", value, 16);
    if (length > 0 && length < 16) Sleep(static_cast<DWORD>(std::wcstoul(value, nullptr, 10)));
}

}  // namespace

int main(int argc, char** argv) {
    const repair::SetupMode mode = repair::modeOf(repair::commandArgument(GetCommandLineW()));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (mode == repair::SetupMode::InstallShared)
        return repair::runChildMode([] {
            installDelay();
            repair::installShared();
            return 0;
        });
    if (mode == repair::SetupMode::ProbeShared) return repair::runChildMode(probeStandIn);
    if (mode == repair::SetupMode::QuietUninstall) return repair::runQuietUninstall();
    if (mode == repair::SetupMode::UninstallShared)
        return repair::runChildMode([] {
            repair::uninstallShared();
            return 0;
        });
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
