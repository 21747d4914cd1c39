// Failure numbers as users read them, and the sentence of every kind.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "setup/failure.h"
#include "setup/failure_text.h"

namespace {

// Expected for each kind that has no sentence of its own, process exit codes among them.
const std::wstring defaultText =
    L"The test or setup process ended unexpectedly. Copy these details for troubleshooting.";

// Passed in as the lookup of system texts, so the expected messages do not depend on the language
// of Windows. Error 2 has a text and the others have none, which covers both forms of the message.
std::wstring fakeSystemText(std::uint32_t error) {
    return error == 2 ? L"File not found.\r\n" : L"";
}

// The switch lies between 32767 and 32768, where the number becomes 0x00008000, padded to eight
// digits. Negative kinds show their 32-bit pattern, so -1 reads 0xFFFFFFFF.
TEST(FailureNumber, DecimalUpTo32767ThenEightHexDigits) {
    const std::pair<std::int32_t, const wchar_t*> cases[] = {
        {0, L"0"},
        {10, L"10"},
        {28, L"28"},
        {32767, L"32767"},
        {32768, L"0x00008000"},
        {65536, L"0x00010000"},
        {65538, L"0x00010002"},
        {131071, L"0x0001FFFF"},
        {static_cast<std::int32_t>(0xC0000005u), L"0xC0000005"},
        {-1, L"0xFFFFFFFF"},
    };
    // The kind is added to the output because a wrong text alone does not say which row failed.
    for (const auto& [kind, text] : cases) EXPECT_EQ(repair::kindNumber(kind), text) << kind;
}

TEST(FailureMessage, EveryKindHasItsSentence) {
    // Some neighbours share a sentence on purpose of the table: 43 and 44, 48 and 49, 50 and 51,
    // 53 and 54. The number in the result line is what tells them apart.
    const std::pair<std::int32_t, const wchar_t*> table[] = {
        {10, L"Windows could not resolve a required folder."},
        {11, L"Setup resources are incomplete. Extract the original ZIP again."},
        {12, L"Windows cannot read the installation path."},
        {13, L"Cannot read a file. Close audio applications, then try again."},
        {21,
         L"A different file or a link is at the destination. Back it up outside the scan folder before "
         L"retrying. Nothing was replaced."},
        {22, L"Windows could not create a required directory. Check write access to Common Files."},
        {23, L"The installed data did not match the original. Check folder permissions and free disk space."},
        {24, L"Windows could not move a file. Close all DAWs before retrying."},
        {25, L"Could not finish writing a file to Common Files. Check permissions and available space."},
        {26, L"Windows cancelled the administrator prompt. The system folder was not updated."},
        {27,
         L"Windows could not start the installation or test. Extract the entire ZIP into a local folder."},
        {28, L"Test process timed out. Try Check only again after closing your DAWs."},
        {29, L"Earlier MORV found. Use Install and test to update sample drag and drop."},
        {30, L"The shared VST3 binary is missing. Use Install and test."},
        {31, L"The shared folder does not match this package. Check for missing files or another build."},
        {32, L"Could not confirm the installed VST3 before loading it."},
        {33, L"The module could not supply its three VST3 entry points."},
        {34, L"The VST3 could not initialize."},
        {35, L"The test host could not create the editor window."},
        {36, L"The Windows editor could not register its drop target. Use Load sample to import."},
        {41, L"The plug-in factory did not return one class."},
        {42, L"MORV could not be identified as the expected VST3 instrument."},
        {43, L"Windows loaded the module but could not initialize the instrument."},
        {44, L"Windows loaded the module but could not initialize the instrument."},
        {45, L"Could not access the VST3 processor or controller."},
        {46, L"Missing MIDI input or stereo output."},
        {47, L"The instrument did not expose the Windows editor interface."},
        {48, L"The audio engine could not start at 48 kHz."},
        {49, L"The audio engine could not start at 48 kHz."},
        {50, L"The audio processor returned an error or invalid samples."},
        {51, L"The audio processor returned an error or invalid samples."},
        {52, L"The instrument loaded but gave no stereo response to a MIDI note."},
        {53, L"The instrument passed playback but could not close cleanly."},
        {54, L"The instrument passed playback but could not close cleanly."},
        {60, L"Could not write the standalone app. Uncheck it to install the VST3 alone."},
        {61, L"Restore the old .bak file from Common Files / MORV / VST3 Backups before retrying."},
    };
    // Remembers the kinds of the table, so the loop below can check the numbers between and around
    // them.
    std::set<std::int32_t> listed;
    for (const auto& [kind, text] : table) {
        EXPECT_EQ(repair::failureMessage(kind, fakeSystemText), text) << kind;
        listed.insert(kind);
    }
    // Covers the gaps, such as 14 to 20, 37 to 40 and 55 to 59, and both ends of the range. A new
    // kind below 200 with its own sentence must be added to the table, or this loop fails.
    for (std::int32_t kind = -5; kind < 200; ++kind) {
        if (listed.count(kind) == 0) {
            EXPECT_EQ(repair::failureMessage(kind, fakeSystemText), defaultText) << kind;
        }
    }
    // The exit code of a process ended by an access violation; as a signed number it is negative
    // and must not be taken for a listed kind.
    EXPECT_EQ(repair::failureMessage(static_cast<std::int32_t>(0xC0000005u), fakeSystemText), defaultText);
    // One past 0x1FFFF, the highest module load kind, so it must get the default sentence and no
    // Windows error number.
    EXPECT_EQ(repair::failureMessage(0x20000, fakeSystemText), defaultText);
}

// A load kind is 0x10000 plus the low 16 bits of the Windows error, and the message takes the
// error back out of it: error 2 becomes 65538 and is shown as 2 again.
TEST(FailureMessage, ModuleLoadKindsCarryTheWindowsErrorAndItsSystemText) {
    EXPECT_EQ(repair::loadLibraryKind(2), 65538);
    // Here the error comes wrapped in an HRESULT; only its low half, 0xC1 or 193, is kept, which
    // gives 65729.
    EXPECT_EQ(repair::loadLibraryKind(0x800700C1u), 0x10000 + 0xC1);
    EXPECT_EQ(repair::failureMessage(65538, fakeSystemText),
              L"Windows could not load the VST3. Windows error 2. File not found.\r\n");
    // Without a system text the sentence still ends in the space that would come before it.
    EXPECT_EQ(repair::failureMessage(0x10000 + 193, fakeSystemText),
              L"Windows could not load the VST3. Windows error 193. ");
    // A null lookup is allowed and reads like an empty system text. 0x1FFFF less 0x10000 leaves
    // 65535, the largest error a load kind can hold.
    EXPECT_EQ(repair::failureMessage(0x1FFFF, nullptr),
              L"Windows could not load the VST3. Windows error 65535. ");
}

// A line is the word Result, the number in the form kindNumber gives it, three spaces and the full
// message. The line break of a system text is kept at the end.
TEST(FailureMessage, ResultLines) {
    EXPECT_EQ(repair::resultLine(28, fakeSystemText),
              L"Result 28   Test process timed out. Try Check only again after closing your DAWs.");
    EXPECT_EQ(repair::resultLine(65538, fakeSystemText),
              L"Result 0x00010002   Windows could not load the VST3. Windows error 2. File not found.\r\n");
    // 96 has no sentence, yet its number stays visible beside the default text; that number is
    // then the only clue to the cause.
    EXPECT_EQ(repair::resultLine(96, fakeSystemText), L"Result 96   " + defaultText);
    EXPECT_EQ(repair::resultLine(static_cast<std::int32_t>(0xC0000005u), fakeSystemText),
              L"Result 0xC0000005   " + defaultText);
    EXPECT_EQ(repair::resultLine(44, fakeSystemText),
              L"Result 44   Windows loaded the module but could not initialize the instrument.");
}

// Checks that a copy keeps both the kind and the path of the file concerned, and that MoveFailed
// has the number 24 under which the table lists its sentence.
TEST(Failure, CopiesCarryThePath) {
    const repair::Failure original{repair::MoveFailed, L"C:\\x\\y.part-1-2"};
    repair::Failure copy = original;
    EXPECT_EQ(copy.kind, 24);
    EXPECT_EQ(copy.path, original.path);
}

}  // namespace
