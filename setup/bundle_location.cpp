/*
 * Derives the bundle's paths from a VST3 folder and offers two small text helpers, all by string
 * work that never touches the disk.
 */
#include "setup/bundle_location.h"

namespace repair {

// Each path extends a field set above it, so the order matters. A root ending in a backslash would
// give a doubled separator.
BundleLocation bundleLocationAt(const std::wstring& root) {
    BundleLocation location;
    location.root = root;
    location.bundle = root + L"\\" + bundleName;
    location.contents = location.bundle + L"\\Contents";
    location.arch = location.contents + L"\\x86_64-win";
    location.resources = location.contents + L"\\Resources";
    location.binary = location.arch + L"\\" + moduleName;
    location.metadata = location.resources + L"\\moduleinfo.json";
    return location;
}

std::wstring parentOf(const std::wstring& path) {
    // "C:\a" gives "C:", without the backslash.
    const std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(0, slash);
}

std::wstring tokenText(unsigned long long milliseconds, unsigned long processId) {
    return std::to_wstring(milliseconds) + L"-" + std::to_wstring(processId);
}

}  // namespace repair
