/*
 * Vets folders, keeps a handle to each, and later tells whether their paths still lead to the same
 * folders. `hold` stores the path, the handle and the identity read through it; the checks reopen
 * the path and compare identities. A folder must exist before it is held, and its check must come
 * before its release, since a released folder no longer counts as intact. The destructor closes
 * whatever is still held.
 */
#include "setup/held_folders_win.h"

#include "setup/failure.h"
#include "setup/file_handle_win.h"

namespace repair {
namespace {

// Share read and write but not delete: while open, the folder cannot be renamed or removed.
HANDLE openFolder(const std::wstring& path, DWORD share) {
    // Backup semantics are required to open a directory at all. The reparse flag opens a link
    // itself, so that `plainFolder` can see and refuse it.
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, share, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool plainFolder(const BY_HANDLE_FILE_INFORMATION& info) {
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Volume serial number and file index together name a folder whatever its path. The handle kept in
// `held_` stops the index from being reused for another folder.
bool sameFolder(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

FolderSecurityQuery folderSecurityQuery = windowsFolderSecurity;
FolderHeldHook afterFolderHeld = nullptr;

HeldFolders::~HeldFolders() {
    for (const Held& folder : held_) CloseHandle(folder.handle);
}

void HeldFolders::hold(const std::wstring& path, bool createdThisRun) {
    // Closes the folder on every throw below; ownership passes to `held_` only after all checks
    // succeed.
    FileHandle folder(openFolder(path, FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (!folder.valid()) throw Failure{PathUnreadable, path};
    BY_HANDLE_FILE_INFORMATION identity{};
    if (!GetFileInformationByHandle(folder.get(), &identity)) throw Failure{PathUnreadable, path};
    if (!plainFolder(identity)) throw Failure{ForeignAtDestination, path};
    // A folder that was there before this run has to prove its owner and access list; one created
    // by the run skips that.
    if (!createdThisRun) {
        FolderSecurity security;
        if (!folderSecurityQuery(folder.get(), path, security)) throw Failure{PathUnreadable, path};
        if (!onlyAdministratorsChange(security)) throw Failure{ForeignAtDestination, path};
    }
    held_.push_back({path, folder.release(), identity});
    if (afterFolderHeld != nullptr) afterFolderHeld(path);
}

// False also for a path that is not held, which makes the rollback leave it alone. Paths are
// compared exactly, so use the spelling given to `hold`.
bool HeldFolders::intact(const std::wstring& path) const {
    for (const Held& folder : held_)
        if (folder.path == path) return stillLeadsThere(folder);
    return false;
}

// Passes when nothing is held yet, as before the first folder of an install.
void HeldFolders::requireIntact() const {
    for (const Held& folder : held_)
        if (!stillLeadsThere(folder)) throw Failure{ForeignAtDestination, folder.path};
}

bool HeldFolders::stillLeadsThere(const Held& folder) {
    const FileHandle now(openFolder(folder.path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    BY_HANDLE_FILE_INFORMATION identity{};
    return now.valid() && GetFileInformationByHandle(now.get(), &identity) && plainFolder(identity) &&
           sameFolder(identity, folder.identity);
}

void HeldFolders::release(const std::wstring& path) {
    for (auto folder = held_.begin(); folder != held_.end(); ++folder) {
        if (folder->path != path) continue;
        CloseHandle(folder->handle);
        held_.erase(folder);
        // Leaves at once because `erase` has invalidated the iterator. A path that is not held
        // changes nothing.
        return;
    }
}

}  // namespace repair
