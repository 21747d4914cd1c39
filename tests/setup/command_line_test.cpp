// How the whole command line reduces to the one argument, and the mode it selects.
#include <gtest/gtest.h>

#include <string>

#include "setup/command_line.h"

namespace {

using repair::SetupMode;

// One row holds a raw command line, the argument that should remain of it, compared character for
// character, and the mode which that argument should select.
struct LineCase {
    const wchar_t* line;
    const wchar_t* argument;
    SetupMode mode;
};

// The rows fix the rules of the reduction. A quoted program name ends at its closing quote, and a
// quote that is never closed leaves no argument. Spaces, tabs and the control character \x01
// before the argument are dropped, but blanks inside or after it stay, so "--install-shared " with
// its last blank is Unknown. An argument glued to the closing quote counts as none and gives
// Dialog.
const LineCase lineCases[] = {
    {L"MORV-Setup-104.exe --install-shared", L"--install-shared", SetupMode::InstallShared},
    {L"C:\\x\\MORV-Setup-104.exe --install-shared", L"--install-shared", SetupMode::InstallShared},
    {L"\"C:\\My Downloads\\MORV Setup\\MORV-Setup-104.exe\" --probe-shared", L"--probe-shared",
     SetupMode::ProbeShared},
    {L"\"C:\\a b\\setup.exe\"--probe-shared", L"", SetupMode::Dialog},
    {L"setup.exe \t \x01--probe-shared", L"--probe-shared", SetupMode::ProbeShared},
    {L"setup.exe\t--install-shared", L"--install-shared", SetupMode::InstallShared},
    {L"setup.exe", L"", SetupMode::Dialog},
    {L"setup.exe   ", L"", SetupMode::Dialog},
    {L"\"C:\\a b\\setup.exe\"", L"", SetupMode::Dialog},
    {L"", L"", SetupMode::Dialog},
    {L"setup.exe --install-shared ", L"--install-shared ", SetupMode::Unknown},
    {L"setup.exe --INSTALL-SHARED", L"--INSTALL-SHARED", SetupMode::Unknown},
    {L"setup.exe --install-shared --probe-shared", L"--install-shared --probe-shared", SetupMode::Unknown},
    {L"setup.exe --probe", L"--probe", SetupMode::Unknown},
    {L"setup.exe \"--probe-shared\"", L"\"--probe-shared\"", SetupMode::Unknown},
    {L"\"C:\\unclosed quote --probe-shared", L"", SetupMode::Dialog},
    {L"\"C:\\Users\\a b\\MORV-Setup-104.exe\" --uninstall", L"--uninstall", SetupMode::Uninstall},
    {L"setup.exe --uninstall --quiet", L"--uninstall --quiet", SetupMode::QuietUninstall},
    {L"setup.exe --uninstall-shared", L"--uninstall-shared", SetupMode::UninstallShared},
    {L"setup.exe --uninstall  --quiet", L"--uninstall  --quiet", SetupMode::Unknown},
    {L"setup.exe --quiet --uninstall", L"--quiet --uninstall", SetupMode::Unknown},
    {L"setup.exe --quiet", L"--quiet", SetupMode::Unknown},
    {L"setup.exe --uninstall ", L"--uninstall ", SetupMode::Unknown},
};

TEST(CommandLine, ReducesToTheArgumentAndItsMode) {
    for (const LineCase& c : lineCases) {
        const std::wstring_view argument = repair::commandArgument(c.line);
        // Both sides become std::wstring so that the contents are compared, and a failure prints
        // the line of the row.
        EXPECT_EQ(std::wstring(argument), std::wstring(c.argument))
            << "line: " << testing::PrintToString(c.line);
        // The mode is taken from the argument just reduced, not from the expected one, so this
        // checks the two calls as they work in sequence.
        EXPECT_EQ(repair::modeOf(argument), c.mode) << "line: " << testing::PrintToString(c.line);
    }
}

TEST(CommandLine, NoLineIsTheDialog) {
    EXPECT_TRUE(repair::commandArgument(nullptr).empty());
    EXPECT_EQ(repair::modeOf(repair::commandArgument(nullptr)), SetupMode::Dialog);
}

}  // namespace
