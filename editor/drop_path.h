// The rules a dropped path or dropped text must pass before the editor tries to load it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvwin::drop {

inline constexpr std::size_t minPathChars = 7;
inline constexpr std::size_t maxPathChars = 32767;
inline constexpr std::size_t maxTextBlockBytes = 0x20000;
inline constexpr std::uint32_t maxDroppedFiles = 256;

// A local drive path of 7 to 32 767 code units with a sample file extension, no control
// character and none of " * : < > ? | after the drive. UNC, relative and multi-line text fail.
bool isUsableSamplePath(std::wstring_view path);

// Dropped text as a path: trimmed of blanks, tabs and line breaks, a pair of enclosing double
// quotes removed, checked with isUsableSamplePath and written with back-slashes. Empty when the
// text is not one usable path.
std::wstring pathFromDroppedText(std::wstring_view text);

// The UTF-16 text of a global memory block, up to its first zero unit. Empty when the block is
// empty or larger than maxTextBlockBytes, holds no zero unit, or the text is empty or longer
// than maxPathChars.
std::wstring wideTextFromBlock(std::span<const std::uint8_t> block);

// The 8-bit text of a block up to its first zero byte, still in the ANSI code page. Empty under
// the same block rules; the caller converts it and checks the length of the result.
std::string narrowTextFromBlock(std::span<const std::uint8_t> block);

// True for a converted text length the drop route accepts (1 to maxPathChars).
constexpr bool isAcceptedTextLength(std::size_t chars) {
    return chars >= 1 && chars <= maxPathChars;
}

// An 8-bit text converted to UTF-16 by the code page it is in; empty when the conversion fails.
using NarrowConversion = std::wstring (*)(std::string_view text);

// The text of a block, UTF-16 when `wide`, else 8-bit and converted with `convert`. Empty under
// the block rules above, and when a converted text is empty or longer than maxPathChars.
std::wstring textFromBlock(std::span<const std::uint8_t> block, bool wide, NarrowConversion convert);

// The drop effects, as OLE numbers them.
inline constexpr std::uint32_t effectNone = 0;
inline constexpr std::uint32_t effectCopy = 1;
inline constexpr std::uint32_t effectMove = 2;
inline constexpr std::uint32_t effectLink = 4;

// Copy when the source allows it, else link, else none: dropped files are never moved.
constexpr std::uint32_t chooseDropEffect(std::uint32_t allowed) {
    if (allowed & effectCopy) return effectCopy;
    if (allowed & effectLink) return effectLink;
    return effectNone;
}

}  // namespace morvwin::drop
