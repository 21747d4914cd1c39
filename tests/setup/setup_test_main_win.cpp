// The setup's Windows tests; started with --fixture-child MODULE, the program is the child that
// runs the test host's module steps on one fixture and exits with their result.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "setup/probe_win.h"

int main(int argc, char** argv) {
    int wideCount = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    if (wide != nullptr && wideCount == 3 && std::wcscmp(wide[1], L"--fixture-child") == 0) {
        const std::wstring module = wide[2];
        LocalFree(wide);
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        return probe::testModule(module);
    }
    LocalFree(wide);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
