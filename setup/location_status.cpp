/*
 * Maps a classification to the fixed text that follows a location's line prefix; the results are
 * string literals, so callers neither free them nor need to copy them.
 */
#include "setup/location_status.h"

namespace repair {

const wchar_t* statusText(LocationStatus status) {
    switch (status) {
        case LocationStatus::Absent:
            return L"absent";
        case LocationStatus::Incomplete:
            return L"incomplete or missing the scan metadata";
        case LocationStatus::Verified:
            return L"binary and scan metadata verified";
        case LocationStatus::OldBuild:
            return L"Build 102/103 found. Ready for the sample drop update.";
        default:
            return L"another file or version is present";
    }
}

}  // namespace repair
