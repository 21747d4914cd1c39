// Deleting a file through a handle opened alone, so that a file another program has open stays.
#pragma once

#include <windows.h>

#include <string>

#include "setup/file_handle_win.h"

namespace repair {

// Opened for reading and deletion without any sharing; failure 24 with the path when another
// program has the file open (or it cannot be opened at all).
HANDLE openForDeletion(const std::wstring& path);

// Sets or clears the delete-on-close state; false when Windows refuses.
bool markForDeletion(const FileHandle& file, bool remove);

}  // namespace repair
