// Putting files and folders in place: never replacing, never leaving a temporary file behind.
#include "setup/failure.h"
#include "setup/file_checks_win.h"
#include "setup/file_handle_win.h"
#include "setup/file_system_win.h"

namespace repair {
namespace {

void writeTemporary(FileHandle& file, const std::wstring& target, const Payload& payload) {
    DWORD written = 0;
    // A short write is a failure too, even when the call itself reports success.
    if (!fileSystem.writeFile(file.get(), payload.data, payload.size, &written) || written != payload.size)
        throw Failure{WriteUnfinished, target};
    if (!fileSystem.flushFile(file.get())) throw Failure{WriteUnfinished, target};
    // The file was created without sharing, so the read-back and the move by path would fail while
    // this handle is open.
    file.close();
}

}  // namespace

std::wstring uniqueToken() {
    return tokenText(GetTickCount64(), GetCurrentProcessId());
}

void writeAtomically(const std::wstring& target, const Payload& payload, const BeforeChange& check) {
    // The temporary file lies beside the target, which keeps the later move on one volume.
    const std::wstring temporary = target + L".part-" + uniqueToken();
    if (check) check();
    FileHandle file(
        fileSystem.createFile(temporary.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    // Thrown outside the try block: CREATE_NEW refuses a name already in use, and the cleanup must
    // not delete a file this call did not create.
    if (!file.valid()) throw Failure{WriteUnfinished, target};
    try {
        writeTemporary(file, target, payload);
        if (!sameAsPayload(temporary, payload)) throw Failure{DataMismatch, target};
        // Asked a second time because things may have changed while the bytes were written and
        // read back.
        if (check) check();
        if (!fileSystem.moveFile(temporary.c_str(), target.c_str())) throw Failure{MoveFailed, temporary};
    } catch (...) {
        // DeleteFileW needs the unshared handle closed first; closing twice is harmless because
        // `close` resets it.
        file.close();
        DeleteFileW(temporary.c_str());
        throw;
    }
}

void writeIfMissing(const std::wstring& target, const Payload& payload, std::vector<std::wstring>& written,
                    const BeforeChange& check) {
    if (pathKind(target) == PathKind::Missing) {
        writeAtomically(target, payload, check);
        written.push_back(target);
    }
    // Covers both a file just written and one that was already there. An existing file with other
    // bytes ends in DataMismatch and stays as it is.
    if (pathKind(target) != PathKind::File || !sameAsPayload(target, payload))
        throw Failure{DataMismatch, target};
}

void ensureDirectory(const std::wstring& path, std::vector<std::wstring>& created, const BeforeChange& check) {
    if (pathKind(path) == PathKind::Missing) {
        if (check) check();
        if (!fileSystem.createDirectory(path.c_str())) throw Failure{DirectoryNotCreated, path};
        created.push_back(path);
    }
    // A file or link that was already at the path skipped the creation above and is refused here.
    if (pathKind(path) != PathKind::Directory) throw Failure{DirectoryNotCreated, path};
}

}  // namespace repair
