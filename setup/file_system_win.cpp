/*
 * Wraps six Windows file calls in functions with fixed arguments and gathers them in a constant
 * table. The installing code calls through the mutable `fileSystem`, which starts as a copy, so
 * replacing its entries leaves `windowsFileSystem()` unchanged.
 */
#include "setup/file_system_win.h"

namespace repair {
namespace {

BOOL createDirectory(const wchar_t* path) {
    return CreateDirectoryW(path, nullptr);
}

HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

BOOL writeFile(HANDLE file, const void* bytes, DWORD count, DWORD* written) {
    return WriteFile(file, bytes, count, written, nullptr);
}

BOOL flushFile(HANDLE file) {
    return FlushFileBuffers(file);
}

BOOL readFile(HANDLE file, void* bytes, DWORD count, DWORD* read) {
    return ReadFile(file, bytes, count, read, nullptr);
}

BOOL moveFile(const wchar_t* from, const wchar_t* to) {
    // With neither replacing nor copying allowed, the move fails when `to` exists or lies on
    // another volume.
    return MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH);
}

constexpr FileSystem windowsCalls{createDirectory, createFile, writeFile, flushFile, readFile, moveFile};

}  // namespace

const FileSystem& windowsFileSystem() {
    return windowsCalls;
}

FileSystem fileSystem = windowsCalls;

}  // namespace repair
