// The editor's two ways out for the loop: Save WAV through the save dialog, and the drag export,
// which keeps a copy in the Music folder and drags that file.
#pragma once

#include <windows.h>

#include <shobjidl.h>

#include <cstdint>
#include <functional>
#include <string>

#include "editor/seams_win.h"
#include "engine/engine.h"

namespace morvwin {

// The editor as the export commands see it.
struct ExportEditor {
    tl::Engine& engine;
    HWND window = nullptr;         // the editor window, owner of the save dialog
    bool oleReady = false;         // OLE initialisation succeeded on the window's thread
    std::function<bool()> isOpen;  // still has its window and is not closing
    std::function<void(const std::string&)> setStatus;
};

// The Save WAV command: the save dialog, then the file written in place of any existing one.
void saveWav(const ExportEditor& editor);

// The drag export: writes the loop into Music\MORV TESK 1.0 Exports under a tick-suffixed name
// and drags that file with the copy effect only.
void dragExport(const ExportEditor& editor);

// The folder the drag export writes to, created when missing; empty without a Music folder.
std::wstring exportsFolder();

// A millisecond tick that grows with every call: the system's tick count, or one more than the
// previous answer when the count has not moved on since.
std::uint64_t exportTick();

}  // namespace morvwin
