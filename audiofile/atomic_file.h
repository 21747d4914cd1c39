// Whole-file writes that never leave a partial target behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace tl {

// Writes the bytes to a temporary sibling (target + ".<pid>.<ticks>.tmp"), flushes it to disk and
// moves it onto the target with write-through. Without `replace` an existing target is left
// untouched and the call fails. True when the target holds exactly the bytes; on failure the
// temporary file is gone.
//
// With `needed`, needed(context, count) is called before the first `count` bytes are read, with
// growing counts up to the whole size, so that the bytes may still be being made while the file's
// beginning is written.
using BytesNeeded = void (*)(void* context, std::size_t count);
bool writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         bool replace, BytesNeeded needed, void* context);

inline bool writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                bool replace) {
    return writeFileAtomically(target, bytes, replace, nullptr, nullptr);
}

}  // namespace tl
