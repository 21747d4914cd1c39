// The standalone program for the current account, with its Start-menu shortcut.
#pragma once

#include <functional>
#include <string>

namespace repair {

// Built in this order from LocalAppData.
struct StandaloneLocation {
    std::wstring programs;  // LocalAppData\Programs
    std::wstring maker;     // programs\MORV
    std::wstring app;       // maker\MORV TESK 1.0
    std::wstring exe;       // app\MORV TESK 1.0.exe
};

inline constexpr wchar_t standaloneInUseLine[] = L"Standalone location in use. Existing app left in place.";
inline constexpr wchar_t shortcutDescription[] = L"MORV TESK 1.0 granular instrument";

StandaloneLocation standaloneLocation();

// ProgramFiles\MORV\MORV TESK 1.0\MORV TESK 1.0.exe: an install for all users also takes the place.
std::wstring allUsersStandalonePath();

// The user's Start-menu programs folder + "\MORV TESK 1.0.lnk".
std::wstring shortcutPath();

// True when the shortcut at `path` is what the install writes: the program, its folder, its icon,
// the description and no arguments. Needs COM.
bool isOwnShortcut(const StandaloneLocation& location, const std::wstring& path);

// True when nothing is in the way of an install for this account; failures 10 and 12.
bool standaloneLocationFree();

using LogLine = std::function<void(const std::wstring& line)>;

// Installs the program and the shortcut, logging its lines; failures 60 (with the exe path), 10,
// 11 and 12. A failed install leaves no program and no folder it created.
void installStandalone(const LogLine& log);

}  // namespace repair
