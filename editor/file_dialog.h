// The "Load sample" open dialog.
#pragma once

#include <windows.h>

#include <string>

namespace morvwin {

// Asks the user for a sample file, owned by `owner`; empty when cancelled. Tests replace it.
extern std::wstring (*chooseSampleFile)(HWND owner);

// The standard open dialog with the sample filters; the function chooseSampleFile starts as.
std::wstring askForSampleFile(HWND owner);

}  // namespace morvwin
