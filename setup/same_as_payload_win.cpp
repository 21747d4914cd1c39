// Comparing a file with a payload in place, chunk by chunk, without reading it whole.
#include <cstring>

#include "setup/failure.h"
#include "setup/file_checks_win.h"
#include "setup/file_handle_win.h"
#include "setup/file_system_win.h"

namespace repair {
namespace {

constexpr DWORD chunkBytes = 16384;

}  // namespace

bool sameAsPayload(const std::wstring& path, const Payload& payload) {
    FileHandle file(fileSystem.createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                          FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS));
    if (!file.valid()) throw Failure{FileUnreadable, path};
    return sameAsPayload(file.get(), path, payload);
}

// Reading starts at the handle's current position, so the caller passes one that stands at the
// beginning.
bool sameAsPayload(HANDLE file, const std::wstring& path, const Payload& payload) {
    LARGE_INTEGER size{};
    // Unequal sizes settle the answer without a read; a failed size query also counts as a
    // difference.
    if (!GetFileSizeEx(file, &size) || size.QuadPart != static_cast<LONGLONG>(payload.size))
        return false;
    std::uint8_t chunk[chunkBytes];
    for (std::uint32_t offset = 0; offset < payload.size;) {
        // The last chunk is the remainder: 40 000 bytes are read as 16 384, 16 384 and 7 232.
        const DWORD wanted = payload.size - offset < chunkBytes ? payload.size - offset : chunkBytes;
        DWORD read = 0;
        // The size matched, so a short read is a read problem and not a difference in content.
        if (!fileSystem.readFile(file, chunk, wanted, &read) || read != wanted)
            throw Failure{FileUnreadable, path};
        if (std::memcmp(chunk, payload.data + offset, wanted) != 0) return false;
        offset += wanted;
    }
    return true;
}

}  // namespace repair
