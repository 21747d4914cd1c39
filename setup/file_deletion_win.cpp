/*
 * Ties deletion to an open handle: the caller gets the file exclusively, can read it, and then
 * marks or unmarks that very file.
 */
#include "setup/file_deletion_win.h"

#include "setup/failure.h"

namespace repair {

HANDLE openForDeletion(const std::wstring& path) {
    // A link at the path is opened itself, so its target is not touched.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw Failure{MoveFailed, path};
    return file;
}

bool markForDeletion(const FileHandle& file, bool remove) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
    return SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition) !=
           FALSE;
}

}  // namespace repair
