// Removing the shared bundle, from the elevated child, only when it is exactly this package's.
#include "setup/failure.h"
#include "setup/file_checks_win.h"
#include "setup/file_deletion_win.h"
#include "setup/file_handle_win.h"
#include "setup/held_folders_win.h"
#include "setup/uninstall_win.h"

namespace repair {
namespace {

bool onlyTheLayout(const BundleLocation& location) {
    return holdsExactly(location.bundle, {L"Contents"}) &&
           holdsExactly(location.contents, {L"x86_64-win", L"Resources"}) &&
           holdsExactly(location.arch, {moduleName}) && holdsExactly(location.resources, {L"moduleinfo.json"});
}

// Both files go, or neither: they are gone when their handles close at the end of this scope.
void deleteBothFiles(const BundleLocation& location, const PayloadSet& payloads, const HeldFolders& held) {
    const FileHandle module(openForDeletion(location.binary));
    const FileHandle metadata(openForDeletion(location.metadata));
    if (!sameAsPayload(module.get(), location.binary, payloads.module) ||
        !sameAsPayload(metadata.get(), location.metadata, payloads.metadata))
        throw Failure{ForeignAtDestination, location.bundle};
    held.requireIntact();
    if (!markForDeletion(module, true)) throw Failure{MoveFailed, location.binary};
    if (!markForDeletion(metadata, true)) {
        markForDeletion(module, false);
        throw Failure{MoveFailed, location.metadata};
    }
}

}  // namespace

bool sharedBundlePresent() {
    return pathKind(sharedLocation().bundle) != PathKind::Missing;
}

void uninstallShared() {
    const BundleLocation location = sharedLocation();
    const PayloadSet payloads = loadPayloadSet();
    if (pathKind(location.bundle) == PathKind::Missing) return;
    if (classifyLocation(location, payloads) != LocationStatus::Verified || !onlyTheLayout(location))
        throw Failure{ForeignAtDestination, location.bundle};
    HeldFolders held;
    for (const std::wstring* folder :
         {&location.root, &location.bundle, &location.contents, &location.arch, &location.resources})
        held.hold(*folder, false);
    deleteBothFiles(location, payloads, held);
    // The VST3 folder stays: it is the hosts' shared folder, not this package's.
    for (const std::wstring* folder : {&location.arch, &location.resources, &location.contents, &location.bundle}) {
        if (!held.intact(*folder)) throw Failure{ForeignAtDestination, *folder};
        held.release(*folder);
        RemoveDirectoryW(folder->c_str());
    }
    if (pathKind(location.bundle) != PathKind::Missing) throw Failure{MoveFailed, location.bundle};
}

}  // namespace repair
