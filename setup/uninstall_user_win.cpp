// The account's part of the uninstall: the program, its shortcut, the kept setup copy and the entry.
#include <vector>

#include "setup/failure.h"
#include "setup/failure_text.h"
#include "setup/file_checks_win.h"
#include "setup/file_deletion_win.h"
#include "setup/uninstall_win.h"

namespace repair {
namespace {

enum class Removal { Missing, Removed, Other };

// Deletes a plain file holding exactly `bytes`; anything else stays. Failure 24 when it is open.
Removal removeIfSame(const std::wstring& path, const Payload& bytes) {
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Missing) return Removal::Missing;
    if (kind != PathKind::File) return Removal::Other;
    const FileHandle file(openForDeletion(path));
    if (!sameAsPayload(file.get(), path, bytes)) return Removal::Other;
    if (!markForDeletion(file, true)) throw Failure{MoveFailed, path};
    return Removal::Removed;
}

void logRemoval(const LogLine& log, Removal removal, const std::wstring& path) {
    if (removal == Removal::Removed) log(removedPrefix + path);
    if (removal == Removal::Other) log(leftInPlacePrefix + path);
}

Removal removeShortcut(const StandaloneLocation& location, const std::wstring& path) {
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Missing) return Removal::Missing;
    if (kind != PathKind::File || !isOwnShortcut(location, path)) return Removal::Other;
    const FileHandle file(openForDeletion(path));
    if (!markForDeletion(file, true)) throw Failure{MoveFailed, path};
    return Removal::Removed;
}

// A running program cannot be deleted, but it can be moved: the copy the entry started leaves the
// program's folder for the temporary folder, where Windows' clean-up removes it.
void removeSetupCopy(const LogLine& log) {
    const std::wstring copy = keptSetupPath();
    if (pathKind(copy) == PathKind::Missing) return;
    if (pathKind(copy) == PathKind::File && sameFileName(copy.c_str(), ownProgramPath().c_str())) {
        wchar_t folder[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
        const std::wstring moved =
            std::wstring(folder, length) + L"MORV-Setup-104-" + uniqueToken() + L".exe";
        if (length == 0 || !MoveFileExW(copy.c_str(), moved.c_str(), 0)) throw Failure{MoveFailed, copy};
        log(setupCopyMovedPrefix + moved);
        return;
    }
    const std::vector<std::uint8_t> image = fileBytes(ownProgramPath());
    const Payload bytes{image.data(), static_cast<std::uint32_t>(image.size())};
    logRemoval(log, removeIfSame(copy, bytes), copy);
}

}  // namespace

void uninstallForUser(const LogLine& log) {
    const StandaloneLocation location = standaloneLocation();
    logRemoval(log, removeIfSame(location.exe, loadPayload(standalonePayloadId)), location.exe);
    const std::wstring shortcut = shortcutPath();
    logRemoval(log, removeShortcut(location, shortcut), shortcut);
    removeSetupCopy(log);
    // Folders that still hold something stay.
    RemoveDirectoryW(location.app.c_str());
    RemoveDirectoryW(location.maker.c_str());
    if (!removeUninstallEntry()) throw Failure{PathUnreadable, uninstallKey};
}

void logKeptBackups(const LogLine& log) {
    for (const std::wstring& folder : {parentOf(sharedLocation().root) + L"\\MORV\\VST3 Backups",
                                       knownFolder(FOLDERID_LocalAppData) + L"\\MORV\\VST3 Backups"})
        if (pathKind(folder) != PathKind::Missing) log(backupsKeptPrefix + folder);
}

}  // namespace repair
