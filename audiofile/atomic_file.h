// Whole-file writes that never leave a partial target behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace tl {

// Writes the bytes to a temporary sibling (target + ".<pid>.<ticks>.tmp"), flushes it to disk and
// moves it onto the target with write-through. Without `replace` an existing target is left
// untouched and the call fails. True when the target holds exactly the bytes; on failure the
// temporary file is gone.
bool writeFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         bool replace);

}  // namespace tl
