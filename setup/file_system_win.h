// The file-system calls whose failure the setup must survive, behind one replaceable table.
#pragma once

#include <windows.h>

namespace repair {

// A seam: tests replace entries to make one step fail; the product never changes them.
struct FileSystem {
    BOOL (*createDirectory)(const wchar_t* path);
    HANDLE (*createFile)(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
    BOOL (*writeFile)(HANDLE file, const void* bytes, DWORD count, DWORD* written);
    BOOL (*flushFile)(HANDLE file);
    BOOL (*readFile)(HANDLE file, void* bytes, DWORD count, DWORD* read);
    // Moves with write-through and never replaces an existing target.
    BOOL (*moveFile)(const wchar_t* from, const wchar_t* to);
};

// The Windows calls themselves.
const FileSystem& windowsFileSystem();

extern FileSystem fileSystem;

}  // namespace repair
