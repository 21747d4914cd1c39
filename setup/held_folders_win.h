// Folders the elevated install keeps open while it works in them, so that nobody can swap them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "setup/folder_trust.h"
#include "setup/seams_win.h"

namespace repair {

// The query through the folder's security descriptor.
bool windowsFolderSecurity(HANDLE folder, const std::wstring& path, FolderSecurity& security);

class HeldFolders {
  public:
    HeldFolders() = default;
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;
    ~HeldFolders();

    // Opens the plain folder at `path` without following a link and without delete sharing, and
    // keeps it open. A folder this run did not create must be one only administrators can change.
    // Failure 21 with the path when it is not, 12 when it cannot be opened or read.
    void hold(const std::wstring& path, bool createdThisRun);

    // Failure 21 with the path of the first held folder its path no longer leads to.
    void requireIntact() const;
    bool intact(const std::wstring& path) const;

    // Closes the folder's handle, so that it can be removed itself.
    void release(const std::wstring& path);

  private:
    struct Held {
        std::wstring path;
        HANDLE handle;
        BY_HANDLE_FILE_INFORMATION identity;
    };
    // The path still names the folder that was held.
    static bool stillLeadsThere(const Held& folder);
    std::vector<Held> held_;
};

}  // namespace repair
