/*
 * Resolves the VST3 folders, examines what is at a path, compares files with payload bytes and
 * puts missing files and folders in place. New files go through a temporary that is verified
 * before it takes the target's name. writeIfMissing and ensureDirectory look, create when nothing
 * is there, and look again, so the end state is checked whoever produced it. Problems are thrown
 * as Failure, except in holdsOnly, which answers false.
 */
#include "setup/file_checks.h"

#include <cstring>

#include "setup/failure.h"
#include "setup/file_system.h"

namespace repair {
namespace {

// Small enough for the buffer in sameAsPayload to live on the stack.
constexpr DWORD chunkBytes = 16384;

// Either the last name in the path or a folder above it does not exist.
bool missingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Closes the handle on every way out.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { close(); }

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    void close() {
        if (valid()) CloseHandle(handle_);
        // Makes a second close do nothing; writeTemporary, the catch block and the destructor can
        // each close the same handle.
        handle_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE handle_;
};

void writeTemporary(FileHandle& file, const std::wstring& target, const Payload& payload) {
    DWORD written = 0;
    // A write that succeeds but stores fewer bytes also counts as unfinished.
    if (!fileSystem.writeFile(file.get(), payload.data, payload.size, &written) || written != payload.size)
        throw Failure{WriteUnfinished, target};
    if (!fileSystem.flushFile(file.get())) throw Failure{WriteUnfinished, target};
    // The file was opened without sharing, so it must be closed before it can be reopened for
    // comparison and moved.
    file.close();
}

}  // namespace

KnownFolderQuery knownFolderQuery = SHGetKnownFolderPath;

std::wstring knownFolder(REFKNOWNFOLDERID id) {
    PWSTR text = nullptr;
    const HRESULT result = knownFolderQuery(id, 0, nullptr, &text);
    std::wstring path;
    if (SUCCEEDED(result) && text != nullptr) path = text;
    // Runs after the copy and on failure too; a null pointer does nothing here.
    CoTaskMemFree(text);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    // Catches a failed query, a null text and a path made only of backslashes.
    if (path.empty()) throw Failure{FolderUnresolved, {}};
    return path;
}

PathKind pathKind(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // The error code is read straight after the failed call, before another call can change
        // it.
        if (missingError(GetLastError())) return PathKind::Missing;
        throw Failure{PathUnreadable, path};
    }
    // Tested first because a link to a folder also carries the directory attribute and would pass
    // as a plain folder.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Directory;
    return PathKind::File;
}

BundleLocation sharedLocation() {
    return bundleLocationAt(knownFolder(FOLDERID_ProgramFilesCommon) + L"\\VST3");
}

BundleLocation userLocation() {
    return bundleLocationAt(knownFolder(FOLDERID_LocalAppData) + L"\\Programs\\Common\\VST3");
}

bool sameAsPayload(const std::wstring& path, const Payload& payload) {
    FileHandle file(fileSystem.createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                          FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS));
    if (!file.valid()) throw Failure{FileUnreadable, path};
    LARGE_INTEGER size{};
    // A different size, or one that cannot be read, means "not the same" without comparing bytes.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart != static_cast<LONGLONG>(payload.size))
        return false;
    std::uint8_t chunk[chunkBytes];
    for (std::uint32_t offset = 0; offset < payload.size;) {
        // The last piece may be shorter: 40000 bytes are read as 16384, 16384 and 7232. An empty
        // payload skips the loop and matches an empty file.
        const DWORD wanted = payload.size - offset < chunkBytes ? payload.size - offset : chunkBytes;
        DWORD read = 0;
        // The size already matched, so a short read is a reading failure, not a difference.
        if (!fileSystem.readFile(file.get(), chunk, wanted, &read) || read != wanted)
            throw Failure{FileUnreadable, path};
        if (std::memcmp(chunk, payload.data + offset, wanted) != 0) return false;
        offset += wanted;
    }
    return true;
}

LocationStatus classifyLocation(const BundleLocation& location, const PayloadSet& payloads) {
    // The kinds of the folders are settled before any file is opened, so a link among them ends
    // the check here.
    for (const std::wstring* path : {&location.root, &location.bundle, &location.contents, &location.arch}) {
        const PathKind kind = pathKind(*path);
        if (kind != PathKind::Missing && kind != PathKind::Directory) return LocationStatus::Foreign;
    }
    const PathKind resources = pathKind(location.resources);
    if (resources != PathKind::Missing && resources != PathKind::Directory) return LocationStatus::Foreign;
    if (pathKind(location.bundle) == PathKind::Missing) return LocationStatus::Absent;

    const PathKind module = pathKind(location.binary);
    const PathKind metadata = pathKind(location.metadata);
    bool old = false;
    if (module == PathKind::Directory || module == PathKind::Link) return LocationStatus::Foreign;
    if (module == PathKind::File) {
        // The previous module is tried first; the current one is compared only when that fails.
        old = sameAsPayload(location.binary, payloads.previousModule);
        if (!old && !sameAsPayload(location.binary, payloads.module)) return LocationStatus::Foreign;
    }
    if (metadata != PathKind::Missing) {
        if (metadata != PathKind::File) return LocationStatus::Foreign;
        const bool metadataMatches = sameAsPayload(location.metadata, payloads.metadata);
        if (old || !metadataMatches)
            return metadataMatches ? LocationStatus::OldBuild : LocationStatus::Foreign;
    } else if (old) {
        return LocationStatus::OldBuild;
    }
    // Reached with no module or the current one, and with metadata missing or matching. Both files
    // must be there for Verified; one or none is Incomplete.
    return module == PathKind::File && metadata == PathKind::File ? LocationStatus::Verified
                                                                  : LocationStatus::Incomplete;
}

std::wstring uniqueToken() {
    // The process id keeps processes running at the same time apart, the tick count successive
    // runs of one id.
    return tokenText(GetTickCount64(), GetCurrentProcessId());
}

void writeAtomically(const std::wstring& target, const Payload& payload) {
    const std::wstring temporary = target + L".part-" + uniqueToken();
    FileHandle file(
        fileSystem.createFile(temporary.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    // Stands outside the try: if CREATE_NEW failed, the name may belong to someone else's file,
    // which the cleanup must not delete.
    if (!file.valid()) throw Failure{WriteUnfinished, target};
    try {
        writeTemporary(file, target, payload);
        if (!sameAsPayload(temporary, payload)) throw Failure{DataMismatch, target};
        if (!fileSystem.moveFile(temporary.c_str(), target.c_str())) throw Failure{MoveFailed, temporary};
    } catch (...) {
        // Closed first, because a file held open without sharing cannot be deleted. The result of
        // the deletion is ignored so that the first failure reaches the caller.
        file.close();
        DeleteFileW(temporary.c_str());
        throw;
    }
}

void writeIfMissing(const std::wstring& target, const Payload& payload, std::vector<std::wstring>& written) {
    if (pathKind(target) == PathKind::Missing) {
        writeAtomically(target, payload);
        // Recorded before the check below, so the caller knows of the new file even if that check
        // throws.
        written.push_back(target);
    }
    if (pathKind(target) != PathKind::File || !sameAsPayload(target, payload))
        throw Failure{DataMismatch, target};
}

void ensureDirectory(const std::wstring& path, std::vector<std::wstring>& created) {
    if (pathKind(path) == PathKind::Missing) {
        // Creates one level only, so the parent must exist already.
        if (!fileSystem.createDirectory(path.c_str())) throw Failure{DirectoryNotCreated, path};
        created.push_back(path);
    }
    if (pathKind(path) != PathKind::Directory) throw Failure{DirectoryNotCreated, path};
}

bool holdsOnly(const std::wstring& directory, const std::wstring& name) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    int seen = 0;
    bool good = true;
    do {
        // In a do-while loop this jumps to the condition, so the search still advances.
        if (std::wcscmp(entry.cFileName, L".") == 0 || std::wcscmp(entry.cFileName, L"..") == 0) continue;
        ++seen;
        const bool sameName = CompareStringOrdinal(entry.cFileName, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
        if (!sameName || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) good = false;
    } while (good && FindNextFileW(search, &entry));
    // FindNextFileW also stops on errors, so the code must say that the entries ran out, and it
    // must be read before FindClose. An empty folder ends with seen at 0 and gives false.
    const bool ended = good && GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return ended && seen == 1;
}

}  // namespace repair
