#include "setup/file_checks_win.h"

namespace repair {

LocationStatus classifyLocation(const BundleLocation& location, const PayloadSet& payloads) {
    for (const std::wstring* path : {&location.root, &location.bundle, &location.contents, &location.arch}) {
        const PathKind kind = pathKind(*path);
        if (kind != PathKind::Missing && kind != PathKind::Directory) return LocationStatus::Foreign;
    }
    const PathKind resources = pathKind(location.resources);
    if (resources != PathKind::Missing && resources != PathKind::Directory) return LocationStatus::Foreign;
    // Asked after the folder checks, so a file or link in place of the root is Foreign, not
    // Absent.
    if (pathKind(location.bundle) == PathKind::Missing) return LocationStatus::Absent;

    const PathKind module = pathKind(location.binary);
    const PathKind metadata = pathKind(location.metadata);
    bool old = false;
    if (module == PathKind::Directory || module == PathKind::Link) return LocationStatus::Foreign;
    if (module == PathKind::File) {
        old = sameAsPayload(location.binary, payloads.previousModule);
        if (!old && !sameAsPayload(location.binary, payloads.module)) return LocationStatus::Foreign;
    }
    if (metadata != PathKind::Missing) {
        if (metadata != PathKind::File) return LocationStatus::Foreign;
        const bool metadataMatches = sameAsPayload(location.metadata, payloads.metadata);
        // Metadata that differs is Foreign whatever the module is; metadata that matches beside
        // the previous module is an OldBuild.
        if (old || !metadataMatches)
            return metadataMatches ? LocationStatus::OldBuild : LocationStatus::Foreign;
    } else if (old) {
        return LocationStatus::OldBuild;
    }
    return module == PathKind::File && metadata == PathKind::File ? LocationStatus::Verified
                                                                  : LocationStatus::Incomplete;
}

}  // namespace repair
