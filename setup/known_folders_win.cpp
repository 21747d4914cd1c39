// Folders through the shell's known-folder service, never from environment variables.
#include "setup/failure.h"
#include "setup/file_checks_win.h"

namespace repair {

KnownFolderQuery knownFolderQuery = SHGetKnownFolderPath;

std::wstring knownFolder(REFKNOWNFOLDERID id) {
    PWSTR text = nullptr;
    // The null token asks for the folders of the account this process runs as, which matters for
    // the per-user location.
    const HRESULT result = knownFolderQuery(id, 0, nullptr, &text);
    std::wstring path;
    if (SUCCEEDED(result) && text != nullptr) path = text;
    // Needed after a failed call as well; the text has been copied by now, and null is allowed.
    CoTaskMemFree(text);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    // Catches a failed call, a missing text and a path that consisted only of backslashes.
    if (path.empty()) throw Failure{FolderUnresolved, {}};
    return path;
}

BundleLocation sharedLocation() {
    return bundleLocationAt(knownFolder(FOLDERID_ProgramFilesCommon) + L"\\VST3");
}

BundleLocation userLocation() {
    return bundleLocationAt(knownFolder(FOLDERID_LocalAppData) + L"\\Programs\\Common\\VST3");
}

}  // namespace repair
