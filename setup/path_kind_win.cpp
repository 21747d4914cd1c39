/*
 * Classifies a path by one attribute query; an error other than absence is thrown, so it never
 * passes for a missing path.
 */
#include "setup/failure.h"
#include "setup/file_checks_win.h"

namespace repair {
namespace {

bool missingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

PathKind pathKind(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (missingError(GetLastError())) return PathKind::Missing;
        throw Failure{PathUnreadable, path};
    }
    // Tested before the directory bit, since a junction carries both.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Directory;
    return PathKind::File;
}

}  // namespace repair
