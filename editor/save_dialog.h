// The save dialog of Save WAV.
#pragma once

#include <windows.h>
#include <commdlg.h>

namespace morvwin {

// GetSaveFileNameW; tests point it at a stand-in that answers for the user.
extern BOOL(WINAPI* saveDialog)(OPENFILENAMEW* dialog);

}  // namespace morvwin
