/*
 * Converts in two MultiByteToWideChar passes, the first measuring the length and the second
 * filling a string of exactly that size.
 */
#include "editor/wide_text_win.h"

#include <windows.h>

#include <climits>

namespace morvwin {

std::wstring wideFromUtf8(std::string_view utf8) {
    // The upper limit keeps the cast to int from overflowing.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length) != length) return {};
    return text;
}

}  // namespace morvwin
