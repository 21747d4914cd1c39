/*
 * Extracts the string literals from C++ and resource sources as the text a user would see.
 * folderLiterals feeds each source to stringLiterals, a single forward scan that steps over
 * comments and character literals, decodes each string with literalAt and joins neighbours for as
 * long as literalFollows finds another. The helpers share the position `at` by reference, and each
 * must leave it where the scan can go on.
 */
#include "tests/docs/source_literals.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace guidetest {
namespace {

// Three bytes are the most needed, since the code comes from four hex digits. 0x2026 becomes E2 80
// A6.
void appendUtf8(std::string& text, unsigned long code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Decodes the literal whose opening quote is at `at`; `at` ends after its closing quote.
std::string literalAt(const std::string& source, size_t& at) {
    std::string text;
    for (++at; at < source.size() && source[at] != '"'; ++at) {
        const char c = source[at];
        // A backslash as the very last character has nothing to escape and is kept as it is.
        if (c != '\\' || at + 1 >= source.size()) {
            text += c;
            continue;
        }
        const char escaped = source[++at];
        if (escaped == 'u' && at + 4 < source.size()) {
            appendUtf8(text, std::stoul(source.substr(at + 1, 4), nullptr, 16));
            // Stops on the last hex digit; the loop's own step then moves past it.
            at += 4;
        } else if (escaped == 'n' || escaped == 'r' || escaped == 't') {
            // Line breaks and tabs become blanks, so they compare equal to the blanks in running
            // text.
            text += ' ';
        } else {
            text += escaped;
        }
    }
    if (at < source.size()) ++at;  // past the closing quote
    return text;
}

// Past blanks, line breaks and line comments; true when a literal (maybe prefixed) follows.
bool literalFollows(const std::string& source, size_t& at) {
    for (;;) {
        while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at]))) ++at;
        if (source.compare(at, 2, "//") == 0) {
            at = source.find('\n', at);
            // The end of the text is still a valid position for compare, whereas npos would make
            // it throw.
            if (at == std::string::npos) at = source.size();
            continue;
        }
        break;
    }
    size_t probe = at;
    if (source.compare(probe, 2, "u8") == 0) {
        probe += 2;
    } else if (probe < source.size() && (source[probe] == 'L' || source[probe] == 'u' || source[probe] == 'U')) {
        ++probe;
    }
    if (probe < source.size() && source[probe] == '"') {
        // Moves past the prefix onto the quote, where literalAt expects to start. When nothing
        // follows, `at` may still have passed blanks and comments, so callers hand in a copy.
        at = probe;
        return true;
    }
    return false;
}

// An ampersand goes only when a letter follows: "Copy &details" loses it, "A & B" keeps it.
std::string withoutMnemonics(const std::string& text) {
    std::string shown;
    for (size_t at = 0; at < text.size(); ++at) {
        const bool mnemonic = text[at] == '&' && at + 1 < text.size() &&
                              std::isalpha(static_cast<unsigned char>(text[at + 1]));
        if (!mnemonic) shown += text[at];
    }
    return shown;
}

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The length of a literal's encoding prefix at `at` (L, u, U or u8), 0 for none.
size_t prefixLength(const std::string& source, size_t at) {
    // The quote is part of the comparison, so an identifier that merely begins with u8 or L is not
    // taken for a prefix.
    if (source.compare(at, 3, "u8\"") == 0) return 2;
    if (source.compare(at, 2, "L\"") == 0 || source.compare(at, 2, "u\"") == 0 || source.compare(at, 2, "U\"") == 0)
        return 1;
    return 0;
}

}  // namespace

std::vector<std::string> stringLiterals(const std::string& source) {
    std::vector<std::string> literals;
    for (size_t at = 0; at < source.size();) {
        // Tells a digit separator, as in 396'288, from the start of a character literal, and the
        // last letter of a name from a prefix.
        const bool afterWord = at > 0 && isIdentifierChar(source[at - 1]);
        if (source.compare(at, 2, "//") == 0) {
            at = source.find('\n', at);
            if (at == std::string::npos) break;
        } else if (source.compare(at, 2, "/*") == 0) {
            at = source.find("*/", at + 2);
            if (at == std::string::npos) break;
            at += 2;
        } else if (source[at] == '\'' && !afterWord) {  // a character literal, '"' among them
            // The search skips the character itself, and the backslash too if there is one. For
            // '\'' it starts at offset 3, the closing mark, rather than at the escaped one.
            const size_t close = source.find('\'', at + (source.compare(at + 1, 1, "\\") == 0 ? 3 : 2));
            if (close == std::string::npos) break;
            at = close + 1;
        } else if (!afterWord && source.compare(at + prefixLength(source, at), 1, "\"") == 0) {
            at += prefixLength(source, at);
            std::string text = literalAt(source, at);
            // `at` moves on only after a literal has really been joined; otherwise the scan
            // resumes right behind the last one.
            for (size_t next = at; literalFollows(source, next); at = next) text += literalAt(source, next);
            literals.push_back(withoutMnemonics(text));
        } else {
            ++at;
        }
    }
    return literals;
}

std::vector<std::string> folderLiterals(const std::vector<std::string>& folders) {
    std::vector<std::string> literals;
    for (const std::string& folder : folders) {
        // Lists only the folder's own entries, and throws if the folder cannot be opened. The
        // order of entries is unspecified, so the order of the result is too.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h" && extension != ".rc") continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            for (std::string& text : stringLiterals(source)) literals.push_back(std::move(text));
        }
    }
    return literals;
}

}  // namespace guidetest
