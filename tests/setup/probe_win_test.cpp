// The test host against fixture modules that each misbehave one way, and against the real bundle.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fixture_faults_win.h"
#include "prefix_win.h"
#include "setup/failure.h"
#include "setup/install_shared_win.h"
#include "setup/probe_win.h"
#include "setup_test_paths.h"

namespace {

// The fault number selects the module file: fault 7 would be fixture-7.vst3.
std::wstring fixturePath(int fault) {
    return setuptest::fixtureFolder() + L"\\fixture-" + std::to_wstring(fault) + L".vst3";
}

// The buffer starts zeroed, so a variable that is not set reads as an empty text. The tables rely
// on this for "not called" and "no blocks".
std::wstring variable(const wchar_t* name) {
    wchar_t text[512] = {};
    GetEnvironmentVariableW(name, text, 511);
    return text;
}

// A null value deletes the variable. The fixtures report through the environment of this process,
// so an old report would otherwise pass for the next module's.
void clearReports() {
    for (const wchar_t* name : {fixture::exitCalledVariable, fixture::blocksVariable, fixture::eventsVariable,
                                fixture::parentVariable})
        SetEnvironmentVariableW(name, nullptr);
}

// The exit code of a child of this test that runs the module steps on one fixture.
DWORD childExitCode(const std::wstring& module) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Both paths are quoted so that spaces do not split them. CreateProcessW may write into the
    // command line, which is why it gets the string's own buffer.
    std::wstring line = L"\"" + std::wstring(self) + L"\" --fixture-child \"" + module + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 0xFFFFFFFFu;
    // A child still running after 20 seconds yields STILL_ACTIVE (259) as its code, which equals
    // none of the codes expected here.
    WaitForSingleObject(process.hProcess, 20000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST(TestModule, EachMisbehaviourHasItsKind) {
    struct Case {
        int fault;
        int expected;
        const wchar_t* exitCalled;  // "1" or "" (ExitDll not called)
        const wchar_t* blocks;      // blocks processed, "" for none
    };
    // ExitDll is expected even after most failures; the exceptions are 33 and 34, where the module
    // was turned down earlier. The block counts show when processing ended: a bad sample stops it
    // at block 3, while ExitFails gets through all 10 and fails afterwards.
    const Case cases[] = {
        {fixture::LateResponse, 0, L"1", L"10"},    {fixture::TwoExports, 33, L"", L""},
        {fixture::InitFails, 34, L"", L""},         {fixture::TwoClasses, 41, L"1", L""},
        {fixture::VendorWithBlank, 42, L"1", L""},  {fixture::RefusesNullContext, 44, L"1", L""},
        {fixture::FiveParameters, 45, L"1", L""},   {fixture::EmptyView, 47, L"1", L""},
        {fixture::OtherEditorClass, 36, L"1", L""}, {fixture::NoDropProperty, 36, L"1", L""},
        {fixture::LoudSample, 51, L"1", L"3"},      {fixture::NaNSample, 51, L"1", L"3"},
        {fixture::ExitFails, 53, L"1", L"10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fixture " + std::to_string(c.fault));
        clearReports();
        EXPECT_EQ(probe::testModule(fixturePath(c.fault)), c.expected);
        EXPECT_EQ(variable(fixture::exitCalledVariable), c.exitCalled);
        EXPECT_EQ(variable(fixture::blocksVariable), c.blocks);
    }
}

TEST(TestModule, TheNoteArrivesOnceInAStandardRecordAndTheEditorInAHiddenWindow) {
    clearReports();
    // An ASSERT, since the reports below describe a complete run.
    ASSERT_EQ(probe::testModule(fixturePath(fixture::LateResponse)), 0);
    // Count 1, pitch 60, note id 5 in the first block, nothing afterwards, and the bytes past the
    // standard 48-byte record untouched (a "!" would mark them written).
    EXPECT_EQ(variable(fixture::eventsVariable), L"1:60/5 - - - - - - - - - ");
    // The fixture describes the window it was given as parent: class, title, visibility, style,
    // size and position, and owner.
    EXPECT_EQ(variable(fixture::parentVariable),
              L"Static|MORV setup check|hidden|popup|940x672@0,0|no owner");
}

TEST(TestModule, AModuleThatCannotLoadGivesItsWindowsError) {
    // Windows errors are moved up by 0x10000 to keep them clear of the test's own kinds: error 126
    // becomes 65662.
    EXPECT_EQ(probe::testModule(setuptest::fixtureFolder() + L"\\none.vst3"), 0x10000 + ERROR_MOD_NOT_FOUND);
    disk::makeFolders(L"C:\\morv-tests");
    const std::wstring text = L"C:\\morv-tests\\not-a-module.vst3";
    // The file exists but holds no executable image, so loading fails for its format and not for
    // its path.
    disk::writeFile(text, std::string(4096, 't'));
    EXPECT_EQ(probe::testModule(text), 0x10000 + ERROR_BAD_EXE_FORMAT);
    // This test has no fixture to clear the disk, so it removes its folder itself.
    disk::removeTree(L"C:\\morv-tests");
}

TEST(TestModule, ACrashEndsTheChildWithTheExceptionCode) {
    // The crash would take the whole test program with it, so it runs in a child. 0xC0000005 is
    // the access violation code.
    EXPECT_EQ(childExitCode(fixturePath(fixture::CrashesInProcess)), 0xC0000005u);
    // An ordinary failure comes back through the same exit code, which shows that the child really
    // runs the module steps.
    EXPECT_EQ(childExitCode(fixturePath(fixture::TwoClasses)), 41u);
}

TEST(TestModule, OneChannelOnlyRunsToTheTimeLimit) {
    clearReports();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(probe::testModule(fixturePath(fixture::LeftOnly)), 52);
    // The limit is six seconds of blocks with 4 ms pauses: hundreds of blocks, not a handful.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    // Pauses of 4 ms allow at most 1500 blocks in six seconds. A pause can last longer than asked,
    // so the bound is far lower.
    EXPECT_GT(std::stoi(variable(fixture::blocksVariable)), 200);
}

TEST(TestModule, Build102IsALoadablePlugInWhoseEditorIsNotDropReady) {
    const std::wstring previous = setuptest::previousModule();
    // The same kind as for the fixtures with another editor class or without the drop property, so
    // the earlier steps have passed.
    EXPECT_EQ(probe::testModule(previous), 36);
}

TEST(TestFactory, ANullFactoryIs41) {
    EXPECT_EQ(probe::testFactory(nullptr), 41);
}

// runShared takes no path and finds the shared location itself, so these tests have to build in
// the real place, which Clean empties around each one.
class Shared : public prefix::Clean {};

TEST_F(Shared, BeforeLoadingTheBundleIsChecked) {
    EXPECT_EQ(probe::runShared(), 30);
    // A folder under the module's name counts like a missing module.
    disk::makeFolders(shared.binary);
    EXPECT_EQ(probe::runShared(), 30);
    // The folder has to go before a file can take the module's name.
    prefix::clearAll();
    buildBundle(shared, &payloads.module, nullptr);
    EXPECT_EQ(probe::runShared(), 31);
    prefix::clearAll();
    // A module of the same size but other bytes is never loaded.
    std::string sameSize(reinterpret_cast<const char*>(payloads.module.data), payloads.module.size);
    // One byte changes, while the size and the metadata stay right, so comparing sizes would not
    // be enough.
    sameSize[sameSize.size() / 3] ^= 0x5A;
    buildBundle(shared, nullptr, &payloads.metadata);
    disk::writeFile(shared.binary, sameSize);
    EXPECT_EQ(probe::runShared(), 31);
}

TEST_F(Shared, TheInstalledBundlePasses) {
    // Starts from an empty prefix, so the bundle under test is entirely the installer's work.
    repair::installShared();
    EXPECT_EQ(probe::runShared(), 0);
}

}  // namespace
