/*
 * Turns a failure kind into the text shown for it; resultLine joins the number from kindNumber
 * with the sentence from failureMessage. Kinds from 0x10000 to 0x1FFFF carry a Windows error and
 * get a composed sentence, while others are looked up in the messages table. A kind found in
 * neither way gets defaultText. The system's own wording comes through a function pointer, so
 * nothing here calls Windows.
 */
#include "setup/failure_text.h"

#include <array>
#include <utility>

#include "setup/failure.h"

namespace repair {
namespace {

// Serves the last three table entries and also any kind the table lacks, such as the exit code of
// a crashed process.
constexpr wchar_t defaultText[] =
    L"The test or setup process ended unexpectedly. Copy these details for troubleshooting.";
// This text and the three below each serve two kinds; the number in the result line still tells
// them apart.
constexpr wchar_t instanceText[] = L"Windows loaded the module but could not initialize the instrument.";
constexpr wchar_t audioStartText[] = L"The audio engine could not start at 48 kHz.";
constexpr wchar_t processText[] = L"The audio processor returned an error or invalid samples.";
constexpr wchar_t closeText[] = L"The instrument passed playback but could not close cleanly.";

// The size must equal the number of entries. One entry too many does not compile; one too few
// leaves a pair of kind 0 with a null message, which failureMessage would turn into a string for
// kind 0. The order is free, since the search compares each number.
constexpr std::array<std::pair<std::int32_t, const wchar_t*>, 39> messages{{
    {FolderUnresolved, L"Windows could not resolve a required folder."},
    {PayloadIncomplete, L"Setup resources are incomplete. Extract the original ZIP again."},
    {PathUnreadable, L"Windows cannot read the installation path."},
    {FileUnreadable, L"Cannot read a file. Close audio applications, then try again."},
    {ForeignAtDestination,
     L"A different file or a link is at the destination. Back it up outside the scan folder before "
     L"retrying. Nothing was replaced."},
    {DirectoryNotCreated,
     L"Windows could not create a required directory. Check write access to Common Files."},
    {DataMismatch,
     L"The installed data did not match the original. Check folder permissions and free disk space."},
    {MoveFailed, L"Windows could not move a file. Close all DAWs before retrying."},
    {WriteUnfinished,
     L"Could not finish writing a file to Common Files. Check permissions and available space."},
    {ElevationCancelled, L"Windows cancelled the administrator prompt. The system folder was not updated."},
    {ChildNotStarted,
     L"Windows could not start the installation or test. Extract the entire ZIP into a local folder."},
    {TestTimedOut, L"Test process timed out. Try Check only again after closing your DAWs."},
    {EarlierBuildFound, L"Earlier MORV found. Use Install and test to update sample drag and drop."},
    {SharedBinaryMissing, L"The shared VST3 binary is missing. Use Install and test."},
    {SharedFolderMismatch,
     L"The shared folder does not match this package. Check for missing files or another build."},
    {BinaryUnconfirmed, L"Could not confirm the installed VST3 before loading it."},
    {EntryPointsMissing, L"The module could not supply its three VST3 entry points."},
    {ModuleInitFailed, L"The VST3 could not initialize."},
    {EditorWindowFailed, L"The test host could not create the editor window."},
    {DropTargetMissing, L"The Windows editor could not register its drop target. Use Load sample to import."},
    {FactoryClassCount, L"The plug-in factory did not return one class."},
    {ClassIdentity, L"MORV could not be identified as the expected VST3 instrument."},
    {InstanceNotCreated, instanceText},
    {InstanceInitFailed, instanceText},
    {FacetsMissing, L"Could not access the VST3 processor or controller."},
    {BusesMissing, L"Missing MIDI input or stereo output."},
    {EditorMissing, L"The instrument did not expose the Windows editor interface."},
    {AudioSetupFailed, audioStartText},
    {ProcessingRefused, audioStartText},
    {ProcessFailed, processText},
    {InvalidSamples, processText},
    {NoStereoResponse, L"The instrument loaded but gave no stereo response to a MIDI note."},
    {ExitDllFailed, closeText},
    {UnloadFailed, closeText},
    {StandaloneNotWritten, L"Could not write the standalone app. Uncheck it to install the VST3 alone."},
    {RestoreBackup, L"Restore the old .bak file from Common Files / MORV / VST3 Backups before retrying."},
    {UnknownArgument, defaultText},
    {DialogFailed, defaultText},
    {UnexpectedException, defaultText},
}};

// Exit codes of crashed processes are large unsigned values; the kind travels as their bits.
std::uint32_t bitsOf(std::int32_t kind) {
    // The conversion keeps the bits: -1073741819 becomes 3221225477, which is 0xC0000005.
    return static_cast<std::uint32_t>(kind);
}

}  // namespace

std::wstring kindNumber(std::int32_t kind) {
    const std::uint32_t value = bitsOf(kind);
    // The limit applies to the unsigned value, so negative kinds take the hexadecimal form as
    // well.
    if (value <= 32767u) return std::to_wstring(value);
    constexpr wchar_t hex[] = L"0123456789ABCDEF";
    std::wstring text = L"0x";
    // Goes from the highest four bits to the lowest and keeps leading zeros, so the length is
    // fixed: 0x1007E is written as 0x0001007E.
    for (int shift = 28; shift >= 0; shift -= 4) text += hex[(value >> shift) & 0xFu];
    return text;
}

std::wstring failureMessage(std::int32_t kind, SystemText systemText) {
    const std::uint32_t value = bitsOf(kind);
    // This is the range loadLibraryKind can produce. It is handled before the table, which has no
    // entry for these kinds.
    if (value >= 0x10000u && value <= 0x1FFFFu) {
        const std::uint32_t error = value & 0xFFFFu;
        std::wstring text =
            L"Windows could not load the VST3. Windows error " + std::to_wstring(error) + L". ";
        // Without a function the sentence simply ends after the error number.
        if (systemText != nullptr) text += systemText(error);
        return text;
    }
    for (const auto& [number, message] : messages)
        if (number == kind) return message;
    return defaultText;
}

// Kind 10 gives "Result 10   Windows could not resolve a required folder."
std::wstring resultLine(std::int32_t kind, SystemText systemText) {
    return L"Result " + kindNumber(kind) + L"   " + failureMessage(kind, systemText);
}

}  // namespace repair
