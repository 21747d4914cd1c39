// The audio files' seams, declared like every folder's: a type and the pointer with what the
// product uses by default; the file that owns the call defines it. Only tests assign them
// (scripts/check-layout.sh refuses an assignment anywhere else).
#pragma once

#include <cstdint>

namespace tl {

#ifdef _WIN32
// The one write into an atomic file's temporary file, so that a test can make it fail.
// Default: WriteFile.
using FileWrite = bool (*)(void* file, const std::uint8_t* data, std::uint32_t count, std::uint32_t* written);
extern FileWrite atomicFileWrite;
#endif

}  // namespace tl
