// The setup's command line: the one argument after the program name, and the mode it selects.
#pragma once

#include <string_view>

#include "setup/failure.h"

namespace repair {

enum class SetupMode { Dialog, InstallShared, ProbeShared, Uninstall, QuietUninstall, UninstallShared, Unknown };

// Exit codes that are not failure kinds.
inline constexpr int exitPassed = 0;
inline constexpr int exitUnknownArgument = 96;
inline constexpr int exitDialogFailed = 97;
inline constexpr int exitUnexpected = 98;

// The remainder of the whole command line after the program name and the control characters
// that follow it; a null line gives the empty argument.
std::wstring_view commandArgument(const wchar_t* commandLine);

// Exact, case-sensitive comparison with the switches; the empty argument is the dialog.
SetupMode modeOf(std::wstring_view argument);

// A child mode's exit code: its work's own, or the kind of a failure that escapes it.
template <class Work>
int runChildMode(Work work) {
    try {
        return work();
    } catch (const Failure& failure) {
        return failure.kind;
    } catch (...) {
        return exitUnexpected;
    }
}

}  // namespace repair
