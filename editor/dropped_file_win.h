// Loading a file dropped on the editor, through OLE or the classic shell drop.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>

namespace morvwin {

// The editor's side of a drop. The Pane counts the call as busy around loadDroppedFile.
struct DropLoad {
    std::function<bool()> isOpen;                             // has its window and is not closing
    std::function<bool(const std::wstring&)> loadSampleFile;  // installs and reports; true when loaded
    std::function<void(const std::string&)> setStatus;
};

// Loads a dropped path (empty when the drop held no usable one); true when a sample was loaded.
bool loadDroppedFile(const std::wstring& path, const DropLoad& editor);

// WM_DROPFILES: the first usable file of at most 256, for loadDroppedFile; empty when none is.
// Finishes the drop.
std::wstring shellDroppedFile(HDROP drop);

// The Standalone's WM_DROPFILES: the first dropped file when it reads as 1 to 32 767 characters,
// unchecked; empty otherwise. Finishes the drop.
std::wstring standaloneDroppedFile(HDROP drop);

}  // namespace morvwin
