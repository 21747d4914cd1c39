/*
 * Decodes a raw memory block into text and reduces that text to one checked local path. Data runs
 * from textFromBlock, which picks the wide or narrow reader, to pathFromDroppedText, which trims,
 * unquotes and has the rest checked by isUsableSamplePath. A failure at any step gives an empty
 * string, so callers need only test for emptiness.
 */
#include "editor/drop_path.h"

#include "audiofile/sample_file_name.h"

namespace morvwin::drop {

namespace {

bool isAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool isForbiddenAfterDrive(wchar_t c) {
    return c == L'"' || c == L'*' || c == L':' || c == L'<' || c == L'>' || c == L'?' || c == L'|';
}

bool isTrimmed(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

bool blockFits(std::span<const std::uint8_t> block) {
    return !block.empty() && block.size() <= maxTextBlockBytes;
}

}  // namespace

bool isUsableSamplePath(std::wstring_view path) {
    // Must stay the first check: it makes the reads of path[0] to path[2] below valid.
    if (path.size() < minPathChars || path.size() > maxPathChars) return false;
    if (!tl::isSampleFileName(path)) return false;
    if (!isAsciiLetter(path[0]) || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/')) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const wchar_t c = path[i];
        if (static_cast<std::uint32_t>(c) < 32) return false;
        // The drive's own colon sits at index 1, so the search starts at 2: in C:\a:b.wav the
        // colon at index 4 is refused.
        if (i >= 2 && isForbiddenAfterDrive(c)) return false;
    }
    return true;
}

std::wstring pathFromDroppedText(std::wstring_view text) {
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    if (text.empty()) return {};
    // A lone quote is both front and back, so the length test keeps it from counting as a pair.
    // Blanks inside the quotes are not trimmed and make the path fail.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
        text = text.substr(1, text.size() - 2);
    if (!isUsableSamplePath(text)) return {};
    std::wstring path(text);
    for (wchar_t& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

std::wstring wideTextFromBlock(std::span<const std::uint8_t> block) {
    if (!blockFits(block)) return {};
    std::wstring text;
    // Low byte first: 0x41 0x00 gives 0x0041. An odd last byte is ignored, so a 5-byte block
    // yields the units at 0 and 2.
    for (std::size_t at = 0; at + 1 < block.size(); at += 2) {
        const auto unit = static_cast<wchar_t>(block[at] | (block[at + 1] << 8));
        if (unit == 0) return isAcceptedTextLength(text.size()) ? text : std::wstring{};
        text.push_back(unit);
    }
    // No zero unit before the end: the text may be cut off, so none of it is used.
    return {};
}

std::string narrowTextFromBlock(std::span<const std::uint8_t> block) {
    if (!blockFits(block)) return {};
    for (std::size_t at = 0; at < block.size(); ++at)
        if (block[at] == 0)
            return std::string(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(at));
    return {};
}

std::wstring textFromBlock(std::span<const std::uint8_t> block, bool wide, NarrowConversion convert) {
    if (wide) return wideTextFromBlock(block);
    const std::string narrow = narrowTextFromBlock(block);
    if (narrow.empty()) return {};
    std::wstring text = convert(narrow);
    // Checked after the conversion because the number of UTF-16 units can differ from the number
    // of bytes.
    return isAcceptedTextLength(text.size()) ? text : std::wstring{};
}

}  // namespace morvwin::drop
