// The built setup program started with exact command lines, as the shell starts it.
#include <gtest/gtest.h>

#include <string>

#include "prefix.h"
#include "setup/failure.h"

namespace {

// Gives the child's exit code, or 0xFFFFFFFF when it could not be started. A child still running
// after 30 seconds reads as 259 (STILL_ACTIVE), a value no test here expects.
DWORD runSetup(const std::wstring& line) {
    // CreateProcessW may write into the command line it is given, so it gets a writable copy.
    std::wstring mutableLine = line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program's path is passed apart from the command line, so the name inside the line can be
    // any text and need not exist on disk.
    if (!CreateProcessW(SETUP_EXE_PATH, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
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
    // The quoted name holds a space, so cutting the line at the first space would take part of the
    // name for the argument.
    const std::wstring quoted = L"\"C:\\Setup Folder\\MORV-Setup-104.exe\"";
    for (const wchar_t* argument : {L" --install-shared ", L" --INSTALL-SHARED", L" --Probe-Shared",
                                    L" --install-shared --probe-shared", L" --install-shared\t", L" --help",
                                    L" \"--install-shared\"", L" --install"}) {
        // These are near misses: a trailing space or tab, other letter case, both modes at once, a
        // quoted mode and a shortened one. A mode counts when the text matches exactly.
        EXPECT_EQ(runSetup(quoted + argument), 96u) << testing::PrintToString(argument);
    }
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --probe-shared "), 96u);
    EXPECT_FALSE(disk::exists(shared.root));
}

TEST_F(Program, ChildModesAnswerThroughTheirExitCodes) {
    // The order matters from here on: the probe must run before the install to find nothing. The
    // blanks and the tab before the argument are skipped, unlike those after it.
    EXPECT_EQ(runSetup(L"\"C:\\Setup Folder\\MORV-Setup-104.exe\" \t --probe-shared"), 30u);
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --install-shared"), 0u);
    EXPECT_EQ(repair::classifyLocation(shared, payloads), repair::LocationStatus::Verified);
    // A module with foreign contents turns the same two commands from 0 and 30 into 21 and 31.
    disk::writeFile(shared.binary, std::string(1000, 'f'));
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --install-shared"), 21u);
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --probe-shared"), 31u);
}

}  // namespace

namespace {

TEST(Payloads, TheFourResourcesAreTheBuiltFiles) {
    // The macro expands to a list of paths that must be in the order of the ids, since the loop
    // pairs them by index.
    const wchar_t* files[] = {PAYLOAD_FILES};
    const int ids[] = {301, 302, 303, 304};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(ids[i]);
        const repair::Payload payload = repair::loadPayload(ids[i]);
        const std::string built = disk::readFile(files[i]);
        // Without a lower bound, an empty built file would match an empty resource.
        ASSERT_GE(built.size(), 128u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data), payload.size), built);
    }
    EXPECT_EQ(repair::loadPayload(303).size, 637u);
    const repair::PayloadSet set = repair::loadPayloadSet();
    // Pointers are compared, not contents: the set must refer to the same resource bytes as a
    // single load.
    EXPECT_EQ(set.module.data, repair::loadPayload(301).data);
    EXPECT_EQ(set.metadata.data, repair::loadPayload(303).data);
    EXPECT_EQ(set.previousModule.data, repair::loadPayload(304).data);
    try {
        repair::loadPayload(305);
        ADD_FAILURE() << "loaded a resource that is not there";
    } catch (const repair::Failure& failure) {
        EXPECT_EQ(failure.kind, 11);
        EXPECT_TRUE(failure.path.empty());
    }
}

}  // namespace

namespace {

bool holds(const std::string& bytes, const std::string& text) {
    return bytes.find(text) != std::string::npos;
}

// Puts a zero byte after each character, which is UTF-16LE for plain ASCII: "1." becomes 31 00 2E
// 00. No terminator is added, so the result can be found inside longer text.
std::string utf16(const std::string& text) {
    std::string wide;
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

TEST(Payloads, TheTwoModulesAreBuilds104And102) {
    const repair::PayloadSet set = repair::loadPayloadSet();
    const std::string current(reinterpret_cast<const char*>(set.module.data), set.module.size);
    const std::string previous(reinterpret_cast<const char*>(set.previousModule.data),
                               set.previousModule.size);
    // Both the wanted and the unwanted build number are looked for, so swapped modules fail.
    EXPECT_TRUE(holds(current, "INSTRUMENT  /  104"));
    EXPECT_FALSE(holds(current, "INSTRUMENT  /  102"));
    EXPECT_TRUE(holds(current, utf16("1.0.0.104")));
    EXPECT_TRUE(holds(previous, "INSTRUMENT  /  102"));
    EXPECT_FALSE(holds(previous, "INSTRUMENT  /  104"));
    EXPECT_TRUE(holds(previous, utf16("1.0.0.102")));
    EXPECT_FALSE(holds(previous, utf16("1.0.0.104")));
}

}  // namespace
