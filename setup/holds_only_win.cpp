/*
 * Tells whether a directory holds exactly one entry, of the given name and not a link, so that a
 * caller can move a folder tree knowing what goes with it.
 */
#include <cwchar>

#include "setup/file_checks.h"

namespace repair {

bool holdsOnly(const std::wstring& directory, const std::wstring& name) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    int seen = 0;
    bool good = true;
    do {
        if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) continue;
        ++seen;
        const bool sameName = CompareStringOrdinal(entry.cFileName, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
        if (!sameName || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) good = false;
    } while (good && FindNextFileW(search, &entry));
    // With good still true the loop can only have ended because FindNextFileW failed, so the error
    // read here is its own. Any error other than the end of the list gives false.
    const bool ended = good && GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return ended && seen == 1;
}

}  // namespace repair
