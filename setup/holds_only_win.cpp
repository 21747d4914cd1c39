/*
 * Compares a directory's entries with a list of expected names in a single enumeration. An
 * unexpected entry, a link, a missing name or a listing error all give false.
 */
#include <cwchar>

#include "setup/file_checks_win.h"

namespace repair {

bool sameFileName(const wchar_t* a, const wchar_t* b) {
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool holdsOnly(const std::wstring& directory, const std::wstring& name) {
    return holdsExactly(directory, {name.c_str()});
}

bool holdsExactly(const std::wstring& directory, std::initializer_list<const wchar_t*> names) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    std::size_t seen = 0;
    bool good = true;
    do {
        // In a do-while loop `continue` still evaluates the condition, so the search moves on to
        // the next entry.
        if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) continue;
        ++seen;
        bool known = false;
        for (const wchar_t* name : names) known = known || sameFileName(entry.cFileName, name);
        good = known && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    } while (good && FindNextFileW(search, &entry));
    // Must be read before FindClose can change it. Any other error means the listing broke off and
    // unseen entries may remain.
    const bool ended = good && GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    // Every entry counted was a known name, so equal counts mean none is missing. An empty
    // directory checked for one name gives 0 against 1, hence false.
    return ended && seen == names.size();
}

}  // namespace repair
