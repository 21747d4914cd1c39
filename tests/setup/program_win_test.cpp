// The built setup program started with exact command lines, as the shell starts it.
#include <gtest/gtest.h>

#include <string>

#include "prefix_win.h"
#include "setup/failure.h"
#include "setup/failure_text.h"
#include "setup_test_paths.h"

namespace {

// Waits up to 30 seconds for the child and hands back its exit code. A failed start gives
// 0xFFFFFFFF, and a child that is still running gives 259 (STILL_ACTIVE); neither equals a code
// expected below.
DWORD runSetup(const std::wstring& line) {
    // The W form of CreateProcess may change the line in place, hence the writable copy.
    std::wstring mutableLine = line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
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
    // The name in the line is not the path that gets started. Its quotes and space test how the
    // program finds the end of its own name.
    const std::wstring quoted = L"\"C:\\Setup Folder\\MORV-Setup-104.exe\"";
    for (const wchar_t* argument : {L" --install-shared ", L" --INSTALL-SHARED", L" --Probe-Shared",
                                    L" --install-shared --probe-shared", L" --install-shared\t", L" --help",
                                    L" \"--install-shared\"", L" --install"}) {
        EXPECT_EQ(runSetup(quoted + argument), 96u) << testing::PrintToString(argument);
    }
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --probe-shared "), 96u);
    // After nine refused command lines the shared folder must still be absent, so none of them
    // reached the install.
    EXPECT_FALSE(disk::exists(shared.root));
}

TEST_F(Program, ChildModesAnswerThroughTheirExitCodes) {
    // Each step builds on the one before: nothing installed gives 30, the install gives 0, and the
    // damaged module then gives 21 for the install and 31 for the probe.
    EXPECT_EQ(runSetup(L"\"C:\\Setup Folder\\MORV-Setup-104.exe\" \t --probe-shared"), 30u);
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --install-shared"), 0u);
    EXPECT_EQ(repair::classifyLocation(shared, payloads), repair::LocationStatus::Verified);
    disk::writeFile(shared.binary, std::string(1000, 'f'));
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --install-shared"), 21u);
    EXPECT_EQ(runSetup(L"MORV-Setup-104.exe --probe-shared"), 31u);
}

}  // namespace

namespace {

TEST(Payloads, TheFourResourcesAreTheBuiltFiles) {
    // The paths from the macro and the ids below are matched by index, so both lists need the same
    // order.
    const wchar_t* files[] = {PAYLOAD_FILES};
    const int ids[] = {301, 302, 303, 304};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(ids[i]);
        const repair::Payload payload = repair::loadPayload(ids[i]);
        const std::string built = disk::readFile(files[i]);
        ASSERT_GE(built.size(), 128u);
        // The string is built from pointer and size, so zero bytes inside the payload are compared
        // too.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data), payload.size), built);
    }
    EXPECT_EQ(repair::loadPayload(303).size, 637u);
    const repair::PayloadSet set = repair::loadPayloadSet();
    EXPECT_EQ(set.module.data, repair::loadPayload(301).data);
    EXPECT_EQ(set.metadata.data, repair::loadPayload(303).data);
    EXPECT_EQ(set.previousModule.data, repair::loadPayload(304).data);
    // A load that returns is recorded as a failure, and an exception of another type leaves the
    // catch and fails the test as well.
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
    EXPECT_TRUE(holds(current, "INSTRUMENT  /  104"));
    EXPECT_FALSE(holds(current, "INSTRUMENT  /  102"));
    EXPECT_TRUE(holds(current, utf16("1.0.0.104")));
    EXPECT_TRUE(holds(previous, "INSTRUMENT  /  102"));
    EXPECT_FALSE(holds(previous, "INSTRUMENT  /  104"));
    EXPECT_TRUE(holds(previous, utf16("1.0.0.102")));
    EXPECT_FALSE(holds(previous, utf16("1.0.0.104")));
}

}  // namespace

namespace {

// The program's own resources, read from its file without running it.
class ProgramImage : public ::testing::Test {
  protected:
    // Loading as a data file maps the program without running its entry point. The fatal assertion
    // keeps the test body from running without an image.
    void SetUp() override {
        image = LoadLibraryExW(SETUP_EXE_PATH, nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(image, nullptr);
    }
    void TearDown() override { FreeLibrary(image); }

    // Copies the resource out, so the text outlives the image. A resource that is not found gives
    // an empty string, which fails the searches and size checks of the tests.
    std::string resource(const wchar_t* type, int id) const {
        HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(id), type);
        if (found == nullptr) return {};
        const void* bytes = LockResource(LoadResource(image, found));
        return std::string(static_cast<const char*>(bytes), SizeofResource(image, found));
    }

    HMODULE image = nullptr;
};

TEST_F(ProgramImage, ManifestAsksForNoElevationAndCommonControls6) {
    const std::string manifest = resource(RT_MANIFEST, 1);
    for (const char* part :
         {"name=\"MORV.TESK.VST3Repair\" version=\"1.0.0.104\" processorArchitecture=\"amd64\"",
          "level=\"asInvoker\" uiAccess=\"false\"",
          "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

TEST_F(ProgramImage, VersionBlockNamesTheSetup) {
    const std::string version = resource(RT_VERSION, 1);
    for (const char* pair : {"CompanyName\0MORV", "FileDescription\0MORV TESK 1.0 Setup and VST3 Repair",
                             "FileVersion\0001.0.0.104", "ProductVersion\0001.0.0.104",
                             "ProductName\0MORV TESK 1.0", "OriginalFilename\0MORV-Setup-104.exe"}) {
        // The literal holds key and value with a zero between them. The key ends at that zero and
        // the value starts one past it: for "FileVersion" (11 characters) at offset 12. The escape
        // \000 uses its full three digits, so the 1 after it stays part of the value.
        std::string key(pair);
        const std::string value(pair + key.size() + 1);
        EXPECT_NE(version.find(utf16(key)), std::string::npos) << key;
        EXPECT_NE(version.find(utf16(value)), std::string::npos) << value;
    }
}

TEST_F(ProgramImage, IconGroupOneHasFiveSizesAndAllFourPayloads) {
    const std::string group = resource(RT_GROUP_ICON, 1);
    ASSERT_GE(group.size(), 6u);
    // An icon group starts with a 6-byte header whose count is at offset 4, followed by 14 bytes
    // per image. Five images make 6 + 70 = 76 bytes.
    EXPECT_EQ(static_cast<unsigned char>(group[4]), 5);
    EXPECT_EQ(group.size(), 6u + 5u * 14u);
    for (int id : {301, 302, 303, 304}) EXPECT_GE(resource(RT_RCDATA, id).size(), 128u) << id;
    EXPECT_EQ(resource(RT_RCDATA, 301), disk::readFile(setuptest::currentModule()));
    EXPECT_EQ(resource(RT_RCDATA, 304), disk::readFile(setuptest::previousModule()));
}

}  // namespace

namespace {

TEST(SystemText, TheLoadFailureCarriesTheSystemsMessage) {
    // The message depends on the language of the system, so the expected lines below are put
    // together from the same call.
    const std::wstring text = repair::systemText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), 511u);
    // The code is 0x10000 plus the Windows error, here 2. The result line shows the whole code in
    // hex and the error in decimal.
    EXPECT_EQ(repair::resultLine(0x10002, repair::systemText),
              L"Result 0x00010002   Windows could not load the VST3. Windows error 2. " + text);
    // The message alone has no "Result" prefix; 193 is ERROR_BAD_EXE_FORMAT.
    EXPECT_EQ(repair::failureMessage(0x10000 + ERROR_BAD_EXE_FORMAT, repair::systemText),
              L"Windows could not load the VST3. Windows error 193. " + repair::systemText(193));
    // A number without a system message gives an empty text, not a failure.
    EXPECT_TRUE(repair::systemText(0xFFFFu).empty());
}

}  // namespace
