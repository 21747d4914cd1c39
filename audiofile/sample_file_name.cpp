/*
 * Recognises sample files by the end of their path and derives UTF-8 names from paths. The
 * isSampleFileName overloads share one template over the character type, so wide, UTF-8 and native
 * paths are tested without converting them first. On Windows, sampleNameFromPath goes through
 * utf8FromWide, which joins surrogate pairs and hands the resulting code points to appendUtf8.
 */
#include "audiofile/sample_file_name.h"

#include <array>
#include <type_traits>

namespace tl {
namespace {

constexpr std::array<std::string_view, 5> sampleExtensions = {".wav", ".wave", ".aif", ".aiff", ".aifc"};

// The last dot may belong to a directory, but then the tail holds a separator and matches no
// entry. The limit of 6 admits the longest entry, ".wave", at 5 characters.
template <typename Char>
bool hasSampleExtension(std::basic_string_view<Char> path) {
    const std::size_t dot = path.rfind(Char('.'));
    if (dot == std::basic_string_view<Char>::npos || path.size() - dot >= 6) return false;
    std::string extension;
    for (Char c : path.substr(dot)) {
        // Without the unsigned type, a byte such as 0xE9 could be negative and slip under the 0x7F
        // test.
        const auto code = static_cast<std::make_unsigned_t<Char>>(c);
        if (code > 0x7F) return false;
        char ascii = static_cast<char>(code);
        if (ascii >= 'A' && ascii <= 'Z') ascii = static_cast<char>(ascii - 'A' + 'a');
        extension.push_back(ascii);
    }
    for (std::string_view known : sampleExtensions)
        if (extension == known) return true;
    return false;
}

// Needs c to be at most 0x10FFFF. U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

bool isSampleFileName(std::wstring_view path) {
    return hasSampleExtension(path);
}

bool isSampleFileName(std::string_view utf8Path) {
    return hasSampleExtension(utf8Path);
}

bool isSampleFileName(const std::filesystem::path& path) {
    return hasSampleExtension(std::basic_string_view<std::filesystem::path::value_type>(path.native()));
}

std::string utf8FromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if constexpr (sizeof(wchar_t) == 2) {
            const bool high = c >= 0xD800 && c <= 0xDBFF;
            const bool low = c >= 0xDC00 && c <= 0xDFFF;
            if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // The pair 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
                ++i;
            } else if (high || low) {
                c = 0xFFFD;
            }
        }
        // Only a 32-bit wchar_t can get here with such a value.
        if (c > 0x10FFFF) c = 0xFFFD;
        appendUtf8(out, c);
    }
    return out;
}

std::string sampleNameFromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::string text = utf8FromWide(path.native());
#else
    const std::string& text = path.native();
#endif
    // Both separators are ASCII, so they never match inside a multi-byte UTF-8 character.
    const std::size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace tl
