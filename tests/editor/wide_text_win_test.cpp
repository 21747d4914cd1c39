// The program's UTF-8 texts in the UTF-16 form of the Windows calls.
#include "editor/wide_text_win.h"

#include <gtest/gtest.h>

namespace {

// Runs a table of UTF-8 texts through the conversion and compares each with its expected UTF-16,
// where the four-byte character becomes two units and the invalid byte one U+FFFD.
TEST(WideText, ConvertsUtf8) {
    const struct {
        const char* name;
        // A view carries its length, so the text with an embedded zero keeps all three characters.
        std::string_view utf8;
        std::wstring wide;
    } cases[] = {
        {"empty", "", L""},
        {"ASCII", "Glass garden", L"Glass garden"},
        {"two-byte", "caf\xC3\xA9.wav", L"caf\u00E9.wav"},
        {"three-byte", "\xE2\x80\xA6", L"\u2026"},
        {"four-byte", "\xF0\x9F\x8E\xB5", L"\U0001F3B5"},
        {"an embedded zero", std::string_view("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"an invalid byte",
         "a\xFF"
         "b",
         L"a\uFFFDb"},
    };
    for (const auto& c : cases) EXPECT_EQ(morvwin::wideFromUtf8(c.utf8), c.wide) << c.name;
}

}  // namespace
