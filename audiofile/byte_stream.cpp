/*
 * Implements byte reading over a memory block and over files, with one file version for Windows
 * and one for POSIX. A read may deliver fewer bytes than asked, and readExactly hides that by
 * looping until the request is filled or a read gives 0. Each stream keeps one current position,
 * in a field or in the system's file handle, which reads advance and seeks replace.
 */
#include "audiofile/byte_stream.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace tl {

bool readExactly(ByteStream& stream, void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = stream.read(bytes + done, count - done);
        // Bytes that arrived before a short end stay in the buffer, and the stream is left after
        // them.
        if (got == 0) return false;
        done += got;
    }
    return true;
}

std::size_t MemoryByteStream::read(void* buffer, std::size_t count) {
    if (position_ >= bytes_.size()) return 0;
    // With 10 bytes, position 8 and count 5 this gives 2. The check above keeps the subtraction
    // from wrapping.
    const std::size_t n = std::min<std::uint64_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

bool MemoryByteStream::seek(std::uint64_t offset) {
    // Any offset is accepted; past the end, reads give 0 until a seek goes back inside.
    position_ = offset;
    return true;
}

#ifdef _WIN32

std::unique_ptr<FileByteStream> FileByteStream::open(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size;
    // A failed size query does not fail the open; the length is then reported as unknown.
    const std::uint64_t bytes =
        GetFileSizeEx(h, &size) ? static_cast<std::uint64_t>(size.QuadPart) : UINT64_MAX;
    return std::unique_ptr<FileByteStream>(new FileByteStream(reinterpret_cast<std::intptr_t>(h), bytes));
}

FileByteStream::~FileByteStream() {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::size_t FileByteStream::read(void* buffer, std::size_t count) {
    // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB; a 3 GiB readExactly needs
    // at least three.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, want, &got, nullptr)) return 0;
    return got;
}

bool FileByteStream::seek(std::uint64_t offset) {
    // The system's offset is signed, so a larger value would turn negative.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), to, nullptr, FILE_BEGIN) != 0;
}

#else

std::unique_ptr<FileByteStream> FileByteStream::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    // POSIX lets a folder be opened read-only, so it has to be turned away here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileByteStream>(new FileByteStream(fd, static_cast<std::uint64_t>(info.st_size)));
}

FileByteStream::~FileByteStream() {
    ::close(static_cast<int>(handle_));
}

std::size_t FileByteStream::read(void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer, std::min<std::size_t>(count, 1u << 30));
        if (got >= 0) return static_cast<std::size_t>(got);
        // An interrupted read is repeated; another error becomes 0, which callers cannot tell from
        // the end.
        if (errno != EINTR) return 0;
    }
}

bool FileByteStream::seek(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    return lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

#endif

}  // namespace tl
