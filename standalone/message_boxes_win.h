// The program's two message boxes.
#pragma once

#include <windows.h>

// "Audio preview is unavailable. …": the device could not be opened or stopped taking buffers.
void showAudioUnavailable(HWND owner);

// "Could not open the MORV TESK editor.": the normal run ends with a nonzero code.
void showEditorFailure();
