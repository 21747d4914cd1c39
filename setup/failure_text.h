// The sentences shown for failure kinds and the "Result" line of the details log.
#pragma once

#include <cstdint>
#include <string>

namespace repair {

// The system's message text for a Windows error, as the system returns it; empty when it has none.
using SystemText = std::wstring (*)(std::uint32_t error);

#if defined(_WIN32)
// The system message table's text, default language, inserts ignored, at most 511 characters.
std::wstring systemText(std::uint32_t error);
#endif

// Kinds up to 32 767 in decimal, larger ones as "0x" and eight upper-case hexadecimal digits.
std::wstring kindNumber(std::int32_t kind);

// The sentence for `kind`; a module-load kind appends the system's text for its error.
std::wstring failureMessage(std::int32_t kind, SystemText systemText);

// "Result " + number + three blanks + message.
std::wstring resultLine(std::int32_t kind, SystemText systemText);

// Lines of the uninstall's log; a path follows the prefixes.
inline constexpr wchar_t uninstallCaption[] = L"MORV TESK 1.0  |  Uninstall";
inline constexpr wchar_t uninstallNotice[] =
    L"Close all DAWs. Uninstall removes only files this setup put in place and keeps every backup.";
inline constexpr wchar_t uninstallButton[] = L"&Uninstall";
inline constexpr wchar_t uninstallHeaderLine[] = L"MORV TESK 1.0   /   Uninstall 104   /   x64";
inline constexpr wchar_t uninstallingStatus[] = L"Uninstalling";
inline constexpr wchar_t uninstalledStatus[] = L"Uninstall complete";
inline constexpr wchar_t uninstallPermissionLine[] =
    L"Windows will request permission to remove the VST3 from Common Files.";
inline constexpr wchar_t removedPrefix[] = L"Removed   ";
inline constexpr wchar_t leftInPlacePrefix[] = L"Left in place, not this setup's file   ";
inline constexpr wchar_t setupCopyMovedPrefix[] = L"Setup copy moved to the temporary folder   ";
inline constexpr wchar_t backupsKeptPrefix[] = L"Backups kept   ";
inline constexpr wchar_t nothingToRemoveLine[] = L"Nothing of MORV TESK 1.0 was found to remove.";
inline constexpr wchar_t entryNotWrittenLine[] =
    L"The Apps & features entry was not written. Run this setup with --uninstall to remove the app.";

}  // namespace repair
