// The Load sample dialog under Wine, answered through its seam: where it opens and what it shows.
#include "editor/file_dialog_win.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace {

// What one call of the dialog was given, copied out because the OPENFILENAMEW belongs to the
// caller and may be gone when the test looks.
struct Shown {
    std::wstring initialFolder;
    DWORD flags = 0;
};
std::vector<Shown> shown;
std::wstring answer;  // empty: the user cancels

// Takes the place of GetOpenFileNameW. It logs the request before answering, so cancelled dialogs
// are counted too. string::copy writes no terminator, hence the extra line; the answer and its
// terminator must fit the caller's buffer.
BOOL WINAPI scriptedOpen(OPENFILENAMEW* dialog) {
    shown.push_back({dialog->lpstrInitialDir ? dialog->lpstrInitialDir : L"", dialog->Flags});
    if (answer.empty()) return FALSE;
    answer.copy(dialog->lpstrFile, answer.size());
    dialog->lpstrFile[answer.size()] = L'\0';
    return TRUE;
}

// The shell returns the path in task memory, which is copied and then freed here. A failed lookup
// gives an empty string.
std::wstring musicFolder() {
    PWSTR music = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Music, 0, nullptr, &music)));
    const std::wstring folder = music ? music : L"";
    CoTaskMemFree(music);
    return folder;
}

class OpenDialogTest : public ::testing::Test {
  protected:
    // The hook and the remembered folder are globals, so both are reset around every test.
    void SetUp() override {
        morvwin::openDialog = scriptedOpen;
        morvwin::lastSampleFolder.clear();
        shown.clear();
    }
    void TearDown() override {
        morvwin::openDialog = GetOpenFileNameW;
        morvwin::lastSampleFolder.clear();
    }
};

// The steps depend on their order: a pick moves the starting folder for the next step, a cancel
// leaves it alone. Picking D:\loops\pad\air.aif still opens in C:\samples; only the step after it
// opens in D:\loops\pad.
TEST_F(OpenDialogTest, StartsInMusicThenInTheFolderLastUsed) {
    const std::wstring music = musicFolder();
    ASSERT_FALSE(music.empty());
    const struct {
        const wchar_t* answer;  // empty: cancelled
        std::wstring opensIn;
        const wchar_t* returned;
    } steps[] = {
        {L"", music, L""},
        {L"C:\\samples\\kick.wav", music, L"C:\\samples\\kick.wav"},
        {L"", L"C:\\samples", L""},
        {L"D:\\loops\\pad\\air.aif", L"C:\\samples", L"D:\\loops\\pad\\air.aif"},
        {L"", L"D:\\loops\\pad", L""},
    };
    for (const auto& step : steps) {
        answer = step.answer;
        EXPECT_EQ(morvwin::askForSampleFile(nullptr), step.returned);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().initialFolder, step.opensIn) << "before answering " << answer.size();
    }
    EXPECT_EQ(shown.size(), std::size(steps));
}

TEST_F(OpenDialogTest, HidesTheReadOnlyBox) {
    answer.clear();
    morvwin::askForSampleFile(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    // Compares the whole value, so an extra flag fails as well as a missing one.
    EXPECT_EQ(shown[0].flags, DWORD{OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                                    OFN_HIDEREADONLY});
}

}  // namespace
