/*
 * Installs the shared bundle as a sequence that can be undone, and moves an old per-user copy
 * aside. `installShared` classifies the location first, then holds the folders, writes the
 * metadata, backs up an old module and writes the new one. `InstallRecord` collects the changes
 * and `HeldFolders` the open folders; on a failure `rollBack` uses both. `backUpUserCopy` moves
 * nothing until the shared bundle is verified, so it belongs after a successful `installShared`.
 */
#include "setup/install_shared_win.h"

#include <vector>

#include "setup/failure.h"
#include "setup/file_checks_win.h"
#include "setup/file_system_win.h"
#include "setup/held_folders_win.h"

namespace repair {
namespace {

constexpr int backupNumbers = 512;

// What this run changed, so that a failure can undo exactly that.
struct InstallRecord {
    // Both lists are in the order of the changes, and the rollback walks them backwards.
    std::vector<std::wstring> written;
    std::vector<std::wstring> created;
    std::wstring backupPath;
    bool backedUp = false;
};

bool createdThisRun(const InstallRecord& record, const std::wstring& folder) {
    for (const std::wstring& created : record.created)
        if (created == folder) return true;
    return false;
}

// Creates the folder when missing, then keeps it open; every change first re-checks every held folder.
void holdFolder(const std::wstring& folder, InstallRecord& record, HeldFolders& held) {
    ensureDirectory(folder, record.created, [&] { held.requireIntact(); });
    // `ensureDirectory` has just updated `created`, and that decides whether the folder's owner
    // and access list are examined.
    held.hold(folder, createdThisRun(record, folder));
}

void backUpOldModule(const BundleLocation& location, const PayloadSet& payloads, const std::wstring& folder,
                     InstallRecord& record, const HeldFolders& held) {
    for (int number = 1; number <= backupNumbers; ++number) {
        const std::wstring name = sharedBackupName(folder, number);
        // Takes the first free number: with backups 1 and 2 present, the module goes to 3.
        // Existing backups are never replaced.
        if (pathKind(name) != PathKind::Missing) continue;
        // Looks at the module again right before moving it, so that only the known previous build
        // becomes a backup.
        if (pathKind(location.binary) != PathKind::File ||
            !sameAsPayload(location.binary, payloads.previousModule))
            throw Failure{ForeignAtDestination, location.binary};
        held.requireIntact();
        if (!fileSystem.moveFile(location.binary.c_str(), name.c_str()))
            throw Failure{MoveFailed, location.binary};
        // Set only after the move succeeded, so the rollback does not try to restore a backup that
        // was never made.
        record.backedUp = true;
        record.backupPath = name;
        return;
    }
    // Reached when all 512 names are taken; the old module has not been moved.
    throw Failure{DirectoryNotCreated, folder};
}

// Undoes the run, but only inside folders that are still the ones it worked in; throws failure 61
// when the old module cannot be put back.
void rollBack(const BundleLocation& location, const InstallRecord& record, HeldFolders& held) {
    // New files go first: the move back does not replace, so a new module would block the old one,
    // and folders must be empty before they can be removed.
    for (auto file = record.written.rbegin(); file != record.written.rend(); ++file)
        if (held.intact(parentOf(*file))) DeleteFileW(file->c_str());
    if (record.backedUp &&
        (!held.intact(parentOf(record.backupPath)) || !held.intact(parentOf(location.binary)) ||
         !fileSystem.moveFile(record.backupPath.c_str(), location.binary.c_str())))
        throw Failure{RestoreBackup, record.backupPath};
    // Parents were created before their children, so going backwards removes the children first.
    // RemoveDirectoryW refuses a folder that still holds something, so other content survives.
    for (auto folder = record.created.rbegin(); folder != record.created.rend(); ++folder) {
        if (!held.intact(*folder)) continue;
        // Comes after the check, because `intact` knows only folders that are still held.
        held.release(*folder);
        RemoveDirectoryW(folder->c_str());
    }
}

void bringToVerified(const BundleLocation& location, const PayloadSet& payloads, bool oldBuild,
                     InstallRecord& record, HeldFolders& held) {
    const BeforeChange intact = [&] { held.requireIntact(); };
    // Ordered from the outside in, so each parent exists and is held before its child is created.
    for (const std::wstring* folder :
         {&location.root, &location.bundle, &location.contents, &location.arch, &location.resources})
        holdFolder(*folder, record, held);
    writeIfMissing(location.metadata, payloads.metadata, record.written, intact);
    if (oldBuild) {
        // For a root of C:\Program Files\Common Files\VST3 this is C:\Program Files\Common
        // Files\MORV\VST3 Backups, outside the plug-in folder.
        const std::wstring backups = parentOf(location.root) + L"\\MORV\\VST3 Backups";
        holdFolder(parentOf(backups), record, held);
        holdFolder(backups, record, held);
        // Must come before the new module is written: `writeIfMissing` would find the old one and
        // fail with DataMismatch.
        backUpOldModule(location, payloads, backups, record, held);
    }
    writeIfMissing(location.binary, payloads.module, record.written, intact);
    // Classifies the whole bundle afresh, so success rests on what is on the disk and not on the
    // steps having run.
    if (classifyLocation(location, payloads) != LocationStatus::Verified)
        throw Failure{DataMismatch, location.bundle};
}

bool plainDirectories(std::initializer_list<const std::wstring*> paths) {
    for (const std::wstring* path : paths)
        if (pathKind(*path) != PathKind::Directory) return false;
    return true;
}

// Creates the folder when missing; false when it is then not a plain directory.
bool backupFolderReady(const std::wstring& path) {
    if (pathKind(path) == PathKind::Missing && !fileSystem.createDirectory(path.c_str()))
        throw Failure{DirectoryNotCreated, path};
    return pathKind(path) == PathKind::Directory;
}

}  // namespace

std::wstring sharedBackupName(const std::wstring& folder, int number) {
    return folder + L"\\MORV TESK 1.0 - Before 104 - " + std::to_wstring(number) + L".bak";
}

void installShared() {
    const BundleLocation location = sharedLocation();
    const PayloadSet payloads = loadPayloadSet();
    const LocationStatus status = classifyLocation(location, payloads);
    // Nothing is created or held when the bundle is already in place, so repeating the install is
    // harmless.
    if (status == LocationStatus::Verified) return;
    if (status == LocationStatus::Foreign) throw Failure{ForeignAtDestination, location.bundle};
    InstallRecord record;
    // Declared outside the try block so that the folders are still held while the rollback works
    // in them.
    HeldFolders held;
    try {
        bringToVerified(location, payloads, status == LocationStatus::OldBuild, record, held);
    } catch (...) {
        // If this throws RestoreBackup, that failure replaces the one that started the rollback.
        rollBack(location, record, held);
        throw;
    }
}

UserCopyResult backUpUserCopy() {
    const BundleLocation user = userLocation();
    const PayloadSet payloads = loadPayloadSet();
    const std::wstring token = uniqueToken();
    if (pathKind(user.bundle) == PathKind::Missing) return {UserCopyOutcome::NoCopy, {}};
    const UserCopyResult kept{UserCopyOutcome::Kept, {}};
    // Without a verified shared copy the user's copy stays, so moving it does not take away the
    // only one.
    if (classifyLocation(sharedLocation(), payloads) != LocationStatus::Verified) return kept;
    if (!plainDirectories({&user.root, &user.bundle, &user.contents, &user.arch})) return kept;
    if (pathKind(user.binary) != PathKind::File || !sameAsPayload(user.binary, payloads.previousModule))
        return kept;
    // One extra entry at any level, even a harmless one, keeps the copy where it is, because the
    // move below takes the whole bundle.
    if (!holdsOnly(user.bundle, L"Contents") || !holdsOnly(user.contents, L"x86_64-win") ||
        !holdsOnly(user.arch, moduleName))
        return kept;
    const std::wstring maker = knownFolder(FOLDERID_LocalAppData) + L"\\MORV";
    const std::wstring backups = maker + L"\\VST3 Backups";
    // The order matters: the first call creates the parent the second one needs.
    if (!backupFolderReady(maker) || !backupFolderReady(backups)) return kept;
    const std::wstring name = backups + L"\\MORV TESK 1.0 - Build 102 - " + token + L".vst3";
    if (pathKind(name) != PathKind::Missing) return kept;
    // Renames the bundle as a whole, so a failed move leaves it at its old place.
    if (!fileSystem.moveFile(user.bundle.c_str(), name.c_str())) throw Failure{MoveFailed, user.bundle};
    return {UserCopyOutcome::BackedUp, name};
}

}  // namespace repair
