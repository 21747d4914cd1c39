// Removing what this setup put in place, and the "Apps & features" entry that leads to it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "setup/standalone_install_win.h"

namespace repair {

// The work of the elevated --uninstall-shared child: removes the shared bundle when it holds exactly
// this package's two files. Failure 21 (with the bundle path) when it holds anything else, 24 when
// a file is held open by another program; either way nothing is removed. Returns at once when
// there is no bundle.
void uninstallShared();

// True when the shared bundle folder exists, so that the elevated part has work to do.
bool sharedBundlePresent();

// The account's part, after the shared one: the program, its shortcut and the kept setup copy when
// each is this setup's, the empty folders above them, then the entry. Failure 24 with the path
// when a file is held open; something left in place for being another file is failure 21.
void uninstallForUser(const LogLine& log);

// Numbered and per-user backups that stay, one line each with their folder.
void logKeptBackups(const LogLine& log);

// The copy of the setup beside the standalone program that the entry runs.
std::wstring keptSetupPath();

// After a passed install: keeps a copy of this program beside the standalone program and writes
// the current user's uninstall entry for it. Failures 10, 12, 13, 22 to 25 and 27 (no own path).
void registerUninstall();

// The entry's registry key under HKEY_CURRENT_USER.
inline constexpr wchar_t uninstallKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MORV TESK 1.0";

// Removes the entry; true when it is gone.
bool removeUninstallEntry();

// The whole file; failure 13 when it cannot be read.
std::vector<std::uint8_t> fileBytes(const std::wstring& path);

// The path of the running program; failure 27 when it cannot be read.
std::wstring ownProgramPath();

// Starts the elevated uninstall child through the dialog's shell seam; failure 26 when the prompt was refused, 27 otherwise.
HANDLE startUninstallChild(HWND owner);

// --uninstall --quiet: everything without a window; the exit code is 0 or the first failure kind.
int runQuietUninstall();

}  // namespace repair
