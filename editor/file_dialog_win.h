// The "Load sample" open dialog.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <string>

namespace morvwin {

// Asks the user for a sample file, owned by `owner`; empty when cancelled. Tests replace it.
extern std::wstring (*chooseSampleFile)(HWND owner);

// The standard open dialog with the sample filters; the function chooseSampleFile starts as.
// It opens in the folder of the last file chosen in it, or in the user's Music folder before that.
std::wstring askForSampleFile(HWND owner);

// GetOpenFileNameW; tests point it at a stand-in that answers for the user.
using OpenDialog = BOOL(WINAPI*)(OPENFILENAMEW* dialog);
extern OpenDialog openDialog;

// The folder of the last file chosen in the open dialog; empty before the first.
extern std::wstring lastSampleFolder;

}  // namespace morvwin
