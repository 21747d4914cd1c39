// morv-render's seams, declared like every folder's: a type and the pointer with what the product
// uses by default; the file that owns the call defines it. Only tests assign them
// (scripts/check-layout.sh refuses an assignment anywhere else).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace render {

// The whole-file write a seed batch makes, so that a test can refuse a file part-way.
// Default: tl::writeFileAtomically.
using BatchWrite = bool (*)(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                            bool replace);
extern BatchWrite batchFileWrite;

}  // namespace render
