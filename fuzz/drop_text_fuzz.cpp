// Any bytes as a dropped memory block: the block readers take the text up to its first zero
// within the size limits, and the text becomes a path only as the drop rules say: trimmed,
// unquoted, usable, with back-slashes.
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "audiofile/sample_file_name.h"
#include "editor/drop_path.h"
#include "fuzz/fuzz_text.h"

namespace drop = morvwin::drop;

namespace {

// A stand-in for the ANSI code page: one character per byte.
std::wstring bytesAsCharacters(std::string_view narrow) {
    std::wstring text;
    for (const char c : narrow) text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return text;
}

// The units of the block before its first zero unit; nothing without one.
std::optional<std::wstring> unitsBeforeZero(std::span<const std::uint8_t> block) {
    std::wstring text;
    for (std::size_t at = 0; at + 1 < block.size(); at += 2) {
        const auto unit = static_cast<wchar_t>(block[at] | (block[at + 1] << 8));
        if (unit == 0) return text;
        text.push_back(unit);
    }
    return std::nullopt;
}

void checkBlockReaders(std::span<const std::uint8_t> block) {
    const bool fits = !block.empty() && block.size() <= drop::maxTextBlockBytes;
    const std::optional<std::wstring> units = unitsBeforeZero(block);
    const std::wstring wide = drop::wideTextFromBlock(block);
    const bool wideTaken = fits && units && drop::isAcceptedTextLength(units->size());
    if (wide != (wideTaken ? *units : std::wstring{})) std::abort();
    if (drop::textFromBlock(block, true, bytesAsCharacters) != wide) std::abort();

    const std::string narrow = drop::narrowTextFromBlock(block);
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
    const std::size_t zero = bytes.find('\0');
    if (narrow != (fits && zero != std::string_view::npos ? bytes.substr(0, zero) : std::string_view{}))
        std::abort();
    const std::wstring converted = drop::textFromBlock(block, false, bytesAsCharacters);
    const bool convertedTaken = drop::isAcceptedTextLength(narrow.size());
    if (converted != (convertedTaken ? bytesAsCharacters(narrow) : std::wstring{})) std::abort();
}

bool isTrimmed(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// What the path rules ask of every usable path.
void checkUsable(std::wstring_view path) {
    if (!drop::isUsableSamplePath(path)) return;
    if (path.size() < drop::minPathChars || path.size() > drop::maxPathChars || !tl::isSampleFileName(path))
        std::abort();
    const auto letter = static_cast<wchar_t>(path[0] | 0x20);
    if (letter < L'a' || letter > L'z' || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/'))
        std::abort();
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] < 32) std::abort();
        if (i >= 2 && std::wstring_view(L"\"*:<>?|").find(path[i]) != std::wstring_view::npos) std::abort();
    }
}

void checkPath(std::wstring_view text) {
    checkUsable(text);
    std::wstring_view cleaned = text;
    while (!cleaned.empty() && isTrimmed(cleaned.front())) cleaned.remove_prefix(1);
    while (!cleaned.empty() && isTrimmed(cleaned.back())) cleaned.remove_suffix(1);
    if (cleaned.size() >= 2 && cleaned.front() == L'"' && cleaned.back() == L'"')
        cleaned = cleaned.substr(1, cleaned.size() - 2);
    std::wstring expected;
    if (drop::isUsableSamplePath(cleaned)) {
        expected = cleaned;
        for (wchar_t& c : expected)
            if (c == L'/') c = L'\\';
    }
    const std::wstring path = drop::pathFromDroppedText(text);
    if (path != expected) std::abort();
    // A cleaned path is its own cleaning.
    if (!path.empty() && (!drop::isUsableSamplePath(path) || drop::pathFromDroppedText(path) != path))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    checkBlockReaders(block);
    checkPath(fuzz_text::wideUnits(data, size));
    checkPath(bytesAsCharacters({reinterpret_cast<const char*>(data), size}));
    return 0;
}
