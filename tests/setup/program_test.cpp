// The built setup program started with exact command lines, as the shell starts it.
#include <gtest/gtest.h>

#include <string>

#include "prefix.h"

namespace {

DWORD runSetup(const std::wstring& line) {
    std::wstring mutableLine = line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(SETUP_EXE_PATH, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 0xFFFFFFFFu;
    WaitForSingleObject(process.hProcess, 30000);
    DWORD code = 0xFFFFFFFFu;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

class Program : public prefix::Clean {};

TEST_F(Program, UnknownArgumentsExit96WithoutTouchingAnything) {
    const std::wstring quoted = L"\"C:\\Setup Folder\\MORV-Setup-104.exe\"";
    for (const wchar_t* argument :
         {L" --install-shared ", L" --INSTALL-SHARED", L" --Probe-Shared", L" --install-shared --probe-shared",
          L" --install-shared\t", L" --help", L" \"--install-shared\"", L" --install"}) {
        EXPECT_EQ(runSetup(quoted + argument), 96u) << testing::PrintToString(argument);
    }
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --probe-shared "), 96u);
    EXPECT_FALSE(disk::exists(shared.root));
}

TEST_F(Program, ChildModesAnswerThroughTheirExitCodes) {
    EXPECT_EQ(runSetup(L"\"C:\\Setup Folder\\MORV-Setup-104.exe\" \t --probe-shared"), 30u);
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --install-shared"), 0u);
    EXPECT_EQ(repair::classifyLocation(shared, payloads), repair::LocationStatus::Verified);
    disk::writeFile(shared.binary, std::string(1000, 'f'));
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --install-shared"), 21u);
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --probe-shared"), 31u);
}

}  // namespace
