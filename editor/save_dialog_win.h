// The save dialog of Save WAV.
#pragma once

#include <windows.h>

#include <commdlg.h>

namespace morvwin {

// GetSaveFileNameW; tests point it at a stand-in that answers for the user.
using SaveDialog = BOOL(WINAPI*)(OPENFILENAMEW* dialog);
extern SaveDialog saveDialog;

}  // namespace morvwin
