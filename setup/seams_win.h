// The setup's seams: the calls it makes through a replaceable pointer, so that a test can stand in
// for what a headless machine cannot give (a refused elevation prompt, a failing disk, odd known
// folders, a folder changed by someone else, a child that hangs). Each is declared here the same
// way, a type and the variable, with what the product uses by default; the file that owns the
// call defines it with that default. Only tests assign them (scripts/check-layout.sh refuses an
// assignment anywhere else).
#pragma once

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <string>

#include "setup/folder_trust.h"

namespace repair {

// The shell's known-folder service. Default: SHGetKnownFolderPath.
using KnownFolderQuery = HRESULT (*)(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);
extern KnownFolderQuery knownFolderQuery;

// The file-system calls whose failure the setup must survive; tests replace one entry to make one
// step fail. Default: windowsFileSystem(), the Windows calls themselves.
struct FileSystem {
    BOOL (*createDirectory)(const wchar_t* path);
    HANDLE (*createFile)(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
    BOOL (*writeFile)(HANDLE file, const void* bytes, DWORD count, DWORD* written);
    BOOL (*flushFile)(HANDLE file);
    BOOL (*readFile)(HANDLE file, void* bytes, DWORD count, DWORD* read);
    // Moves with write-through and never replaces an existing target.
    BOOL (*moveFile)(const wchar_t* from, const wchar_t* to);
};
extern FileSystem fileSystem;

// Reads the owner and access list of an open folder; false when they cannot be read. Default:
// windowsFolderSecurity.
using FolderSecurityQuery = bool (*)(HANDLE folder, const std::wstring& path, FolderSecurity& security);
extern FolderSecurityQuery folderSecurityQuery;

// Called once a folder is held and checked, before anything is written into it. Default: none.
using FolderHeldHook = void (*)(const std::wstring& path);
extern FolderHeldHook afterFolderHeld;

// Starts the elevated child; tests refuse the prompt through it. Default: ShellExecuteExW.
using ShellExecuteCall = BOOL (*)(SHELLEXECUTEINFOW* info);
extern ShellExecuteCall shellExecute;

// How long the test child may run before it is ended; tests shorten it. Default: 30 000 ms.
using Milliseconds = ULONGLONG;
extern Milliseconds testTimeLimitMs;

}  // namespace repair
