/*
 * Checks how a raw Windows command line is cut into program name and arguments, and which start
 * mode those arguments choose. One table feeds both functions: each row holds the full line, the
 * tail expected from argumentsOf and the mode expected from startModeOf. A mode other than normal
 * needs a tail that equals one switch exactly, so a trailing blank, different case or second word
 * falls back to normal.
 */
#include "standalone/start_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const wchar_t* commandLine;
    const wchar_t* arguments;
    StartMode mode;
};

// \x01 and \x7F end the name just as a space or tab does, and the whole run of blanks before the
// tail is dropped.
const Case cases[] = {
    {L"\"C:\\Program Files\\MORV\\MORV TESK 1.0.exe\" --render-check", L"--render-check",
     StartMode::renderCheck},
    {L"standalone.exe\t\t--device-check", L"--device-check", StartMode::deviceCheck},
    {L"standalone.exe \t \x01--render-check", L"--render-check", StartMode::renderCheck},
    {L"standalone.exe --render-check ", L"--render-check ", StartMode::normal},
    {L"standalone.exe --Render-Check", L"--Render-Check", StartMode::normal},
    {L"standalone.exe --DEVICE-CHECK", L"--DEVICE-CHECK", StartMode::normal},
    {L"standalone.exe --render-check extra", L"--render-check extra", StartMode::normal},
    {L"standalone.exe --render-check --device-check", L"--render-check --device-check", StartMode::normal},
    {L"standalone.exe", L"", StartMode::normal},
    {L"", L"", StartMode::normal},
    {L"standalone.exe   ", L"", StartMode::normal},
    // A quote toggles quoting anywhere in the name; only a blank outside quotes ends it.
    {L"C:\\My\" \"Apps\\standalone.exe --device-check", L"--device-check", StartMode::deviceCheck},
    {L"\"C:\\a b\\standalone.exe\"--render-check", L"", StartMode::normal},
    {L"\"C:\\a b\\standalone.exe --render-check", L"", StartMode::normal},
    {L"standalone.exe\x7F--device-check", L"--device-check", StartMode::deviceCheck},
    {L"standalone.exe -render-check", L"-render-check", StartMode::normal},
};

TEST(StartMode, CommandLineTable) {
    for (const Case& c : cases) {
        const std::wstring line = c.commandLine;
        // Narrows each wide character by itself, which loses nothing here as the table holds ASCII
        // only.
        SCOPED_TRACE(std::string(line.begin(), line.end()));
        EXPECT_EQ(argumentsOf(c.commandLine), std::wstring_view(c.arguments));
        EXPECT_EQ(startModeOf(c.commandLine), c.mode);
    }
}

}  // namespace
