// The "Load sample" open dialog.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <string>

#include "editor/seams_win.h"

namespace morvwin {

// The standard open dialog with the sample filters; the function chooseSampleFile starts as.
// It opens in the folder of the last file chosen in it, or in the user's Music folder before that.
std::wstring askForSampleFile(HWND owner);

// The folder of the last file chosen in the open dialog; empty before the first.
extern std::wstring lastSampleFolder;

}  // namespace morvwin
