/*
 * Saves a block of bytes under a temporary name beside the target and renames it into place only
 * after the data has been flushed, so a failed write never touches the target's name. The Windows
 * half issues a single write, while the POSIX half writes in steps and can therefore overlap with
 * a producer still making the bytes. Both ask for bytes through the callback before reading them,
 * and both delete the temporary file when a later step fails.
 */
#include "audiofile/atomic_file.h"
#include "audiofile/seams.h"

#include <algorithm>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#endif

namespace tl {

#ifdef _WIN32

namespace {

bool writeToFile(void* file, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written) {
    DWORD done = 0;
    const bool ok = WriteFile(file, data, count, &done, nullptr) != 0;
    *written = done;
    return ok;
}

}  // namespace

FileWrite atomicFileWrite = writeToFile;

bool writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         bool replace, BytesNeeded needed, void* context) {
    // WriteFile takes a 32-bit count, so a larger span is refused before any file exists.
    if (bytes.size() > MAXDWORD) return false;
    const std::wstring temporary = target.native() + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                   std::to_wstring(GetTickCount64()) + L".tmp";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::uint32_t written = 0;
    const auto count = static_cast<std::uint32_t>(bytes.size());
    // The single write reads the whole span, so the whole size is requested at once.
    if (needed != nullptr) needed(context, bytes.size());
    // A short write counts as failure even when the call itself reports success.
    bool ok = atomicFileWrite(file, bytes.data(), count, &written) && written == count;
    ok = ok && FlushFileBuffers(file);
    // The handle was opened without sharing, so it has to be closed before the file can be moved
    // or deleted.
    CloseHandle(file);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (ok && MoveFileExW(temporary.c_str(), target.c_str(), flags)) return true;
    DeleteFileW(temporary.c_str());
    return false;
}

#else

namespace {

std::uint64_t millisecondTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

// In steps of 1 MiB: one write of tens of megabytes was measured to take ten times as long here.
// Each step's write-back starts at once, so that the closing fsync waits only for the last ones.
constexpr std::size_t writeStep = std::size_t{1} << 20;

bool writeAll(int fd, std::span<const std::uint8_t> bytes, BytesNeeded needed, void* context) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t step = std::min(bytes.size() - done, writeStep);
        // For 2.5 MiB the requested counts are 1, 2 and 2.5 MiB. An interrupted write repeats the
        // same request, so the callback must accept a count it has already served.
        if (needed != nullptr) needed(context, done + step);
        const ssize_t n = ::write(fd, bytes.data() + done, step);
        if (n < 0 && errno == EINTR) continue;
        // Zero progress is treated as an error, since retrying it could loop forever.
        if (n <= 0) return false;
#ifdef __linux__
        sync_file_range(fd, static_cast<off_t>(done), n, SYNC_FILE_RANGE_WRITE);
#endif
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Moves without replacing: renameat2 where the file system supports it, a hard link otherwise.
bool moveWithoutReplacing(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // Only these two errors mean that the flag is unsupported; others, such as an existing target,
    // are final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // link fails when the target name exists, which keeps the no-replace rule without a separate
    // check.
    if (link(from, to) != 0) return false;
    unlink(from);
    return true;
}

// Makes the rename itself durable.
void syncFolder(const std::filesystem::path& target) {
    // A bare file name has no parent path, so the current folder is synced instead.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         bool replace, BytesNeeded needed, void* context) {
    const std::string temporary =
        target.native() + "." + std::to_string(getpid()) + "." + std::to_string(millisecondTicks()) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    bool ok = writeAll(fd, bytes, needed, context) && fsync(fd) == 0;
    // close stands first in the expression so that it also runs after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        const bool moved = replace ? std::rename(temporary.c_str(), target.c_str()) == 0
                                   : moveWithoutReplacing(temporary.c_str(), target.c_str());
        if (moved) {
            syncFolder(target);
            return true;
        }
    }
    unlink(temporary.c_str());
    return false;
}

#endif

}  // namespace tl
