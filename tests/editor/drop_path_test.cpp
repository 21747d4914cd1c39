/*
 * Checks how dropped data becomes a sample path, one step at a time and without OLE: raw memory
 * blocks are turned into text, the text is trimmed and unquoted into a path, and the path is
 * judged usable or not. Two block builders produce bytes with or without a terminator and padding,
 * so the tests can sit exactly on the size limits. The tables share no state, and a rejected block
 * or text shows up as an empty string rather than an error. A last table covers the choice of drop
 * effect.
 */
#include "editor/drop_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace morvwin::drop;

// Writes each character as two bytes, low byte first, the layout of Windows wide text. padTo
// counts bytes and only lengthens a block. Without a terminator the filler is 'x', so the padding
// brings in no zero that could pass for the end of the text.
std::vector<std::uint8_t> wideBlock(std::wstring_view text, std::size_t padTo = 0, bool terminate = true) {
    std::vector<std::uint8_t> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    if (terminate) bytes.resize(bytes.size() + 2, 0);
    if (bytes.size() < padTo) bytes.resize(padTo, terminate ? 0 : 'x');
    return bytes;
}

std::vector<std::uint8_t> narrowBlock(std::string_view text, std::size_t padTo = 0, bool terminate = true) {
    std::vector<std::uint8_t> bytes;
    for (char c : text) bytes.push_back(static_cast<std::uint8_t>(c));
    if (terminate) bytes.push_back(0);
    if (bytes.size() < padTo) bytes.resize(padTo, terminate ? 0 : 'x');
    return bytes;
}

TEST(DropPath, UsableSamplePaths) {
    const struct {
        std::wstring path;
        bool usable;
    } cases[] = {
        {L"C:.wav", false},   // 6 characters (no shorter path can pass the other rules)
        {L"C:\\.wav", true},  // 7 characters
        {L"C:\\a.wav", true},
        {L"C:\\a.WAV", true},
        {L"C:\\a.Wave", true},
        {L"c:\\a.aif", true},
        {L"Z:\\a.AIFF", true},
        {L"C:/x/a.aIfC", true},  // forward slash after the drive
        {L"C:\\a.flac", false},
        {L"C:\\a.mp3", false},
        {L"C:\\wav", false},  // no extension
        {L"\\\\server\\share\\a.wav", false},
        {L"folder\\a.wav", false},  // relative
        {L"C:a.wav", false},        // drive-relative
        {L"C:/", false},
        {L"1:\\ab.wav", false},    // not a letter
        {L"C:\\a\tb.wav", false},  // control character
        {L"C:\\a.wav\r\nC:\\b.wav", false},
        {std::wstring(L"C:\\") + std::wstring(32767 - 7, L'a') + L".wav", true},
        {std::wstring(L"C:\\") + std::wstring(32768 - 7, L'a') + L".wav", false},
    };
    // The two long paths are 3 + 32760 + 4 = 32767 characters, the longest accepted, and one more.
    // Only the first 40 characters go into a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(isUsableSamplePath(c.path), c.usable)
            << std::string(c.path.begin(), c.path.end()).substr(0, 40);
}

TEST(DropPath, ForbiddenCharactersFromTheThirdOn) {
    // Index 1 is the drive's colon, which is itself in the forbidden set, so the positions tried
    // start at 2.
    for (const wchar_t forbidden : std::wstring(L"\"*:<>?|")) {
        for (std::size_t at = 2; at < 6; ++at) {
            std::wstring path = L"C:\\ab.wav";
            path[at] = forbidden;
            EXPECT_FALSE(isUsableSamplePath(path)) << "character " << int(forbidden) << " at " << at;
        }
    }
    for (wchar_t control = 1; control < 32; ++control) {
        std::wstring path = L"C:\\ab.wav";
        path[3] = control;
        EXPECT_FALSE(isUsableSamplePath(path)) << "control " << int(control);
    }
    // The explicit count of 10 keeps the zero inside the string; without it the path would end at
    // C:\a.
    EXPECT_FALSE(isUsableSamplePath(std::wstring(L"C:\\a\0b.wav", 10)));
}

TEST(DropPath, CleaningDroppedText) {
    const struct {
        std::wstring text;
        std::wstring path;
    } cases[] = {
        {L"C:\\s\\a.wav", L"C:\\s\\a.wav"},
        {L"\"C:\\s\\a.wav\"", L"C:\\s\\a.wav"},      // quotes on both sides
        {L"\"C:\\s\\a.wav\"\r\n", L"C:\\s\\a.wav"},  // and a trailing line break
        {L" \t\"C:\\s\\a.wav\" \n", L"C:\\s\\a.wav"},
        {L"C:\\s\\a.wav\r\n", L"C:\\s\\a.wav"},
        {L"\"C:\\s\\a.wav", L""},  // quote on one side
        {L"C:\\s\\a.wav\"", L""},
        {L"\"\"", L""},
        {L"\"", L""},
        {L"   \t\r\n", L""},  // blanks only
        {L"", L""},
        {L"C:/s/t/a.aiff", L"C:\\s\\t\\a.aiff"},  // forward slashes become back-slashes
        {L"\"C:/s/a.wav\"", L"C:\\s\\a.wav"},
        {L"C:\\s\\a.wav\r\nC:\\s\\b.wav", L""},  // two paths
        {L"\\\\host\\s\\a.wav", L""},
        {L"C:\\s\\a.flac", L""},
        {L"\" C:\\s\\a.wav \"", L""},  // blanks inside the quotes stay
    };
    // Outer blanks go first, then one matching pair of quotes, and only then is the path judged.
    // That is why blanks inside the quotes end up in the path and make it unusable.
    for (const auto& c : cases)
        EXPECT_EQ(pathFromDroppedText(c.text), c.path) << std::string(c.text.begin(), c.text.end());
}

TEST(DropPath, GlobalMemoryLimits) {
    const std::wstring path = L"C:\\a.wav";
    const struct {
        const char* name;
        std::vector<std::uint8_t> block;
        std::wstring text;
    } wide[] = {
        {"0 bytes", {}, L""},
        {"terminated", wideBlock(path), path},
        {"131072 bytes", wideBlock(path, 131072), path},
        {"131073 bytes", wideBlock(path, 131073), L""},
        {"no terminator", wideBlock(path, 64, false), L""},
        {"odd size without terminator",
         [] {
             // 8 characters make 16 bytes, and the added zero makes 17. Together with the high
             // byte of 'v' it forms a zero pair, but at an odd offset, which is no terminator.
             auto b = wideBlock(L"C:\\a.wav", 0, false);
             b.push_back(0);
             return b;
         }(),
         L""},
        {"empty text", wideBlock(L""), L""},
        {"32767 characters", wideBlock(std::wstring(32767, L'a')), std::wstring(32767, L'a')},
        {"32768 characters", wideBlock(std::wstring(32768, L'a')), L""},
    };
    // Block size and text length are limited separately: 131073 bytes fail although the text has 8
    // characters, while 32768 characters need only 65538 bytes and fail on length.
    for (const auto& c : wide) {
        EXPECT_EQ(wideTextFromBlock(c.block), c.text) << c.name;
    }
    const struct {
        const char* name;
        std::vector<std::uint8_t> block;
        std::string text;
    } narrow[] = {
        {"0 bytes", {}, ""},
        {"ANSI text", narrowBlock("C:\\caf\xE9.wav"), "C:\\caf\xE9.wav"},
        {"131072 bytes", narrowBlock("C:\\a.wav", 131072), "C:\\a.wav"},
        {"131073 bytes", narrowBlock("C:\\a.wav", 131073), ""},
        {"no terminator", narrowBlock("C:\\a.wav", 64, false), ""},
        {"stops at the first zero", narrowBlock(std::string("C:\\a.wav\0C:\\b.wav", 17)), "C:\\a.wav"},
        {"empty text", narrowBlock(""), ""},
    };
    // The 17 counted characters are 8, a zero and 8 more, so the second path really is in the
    // block.
    for (const auto& c : narrow) EXPECT_EQ(narrowTextFromBlock(c.block), c.text) << c.name;
    EXPECT_FALSE(isAcceptedTextLength(0));
    EXPECT_TRUE(isAcceptedTextLength(1));
    EXPECT_TRUE(isAcceptedTextLength(32767));
    EXPECT_FALSE(isAcceptedTextLength(32768));
}

// A stand-in for a code page: each byte one character, "x" doubled so that a text can grow past
// the limit, "!" failing the whole conversion.
std::wstring widenedBytes(std::string_view narrow) {
    if (narrow.find('!') != std::string_view::npos) return {};
    std::wstring text;
    for (const char c : narrow) {
        // Going through unsigned char keeps byte E9 as 00E9; a signed char would be sign-extended
        // to FFE9.
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        if (c == 'x') text.push_back(L'x');
    }
    return text;
}

TEST(DropPath, BlockTextsWideOrConverted) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> block;
        bool wide;
        std::wstring text;
    } cases[] = {
        {"wide", wideBlock(L"C:\\a.wav"), true, L"C:\\a.wav"},
        {"wide, no terminator", wideBlock(L"C:\\a.wav", 0, false), true, L""},
        {"narrow, converted", narrowBlock("C:\\caf\xE9.wav"), false, L"C:\\caf\u00E9.wav"},
        {"narrow, empty", narrowBlock(""), false, L""},
        {"narrow, no terminator", narrowBlock("C:\\a.wav", 0, false), false, L""},
        {"narrow, conversion fails", narrowBlock("C:\\a!.wav"), false, L""},
        {"converted to 32767", narrowBlock(std::string(32765, 'a') + "x"), false,
         std::wstring(32765, L'a') + L"xx"},
        {"converted to 32768", narrowBlock(std::string(32766, 'a') + "x"), false, L""},
        {"wide block read as narrow", wideBlock(L"C:\\a.wav"), false, L"C"},
    };
    // The length is judged again after conversion: 32766 letters and an x are 32767 bytes, which
    // pass, but widen to 32768 characters, which do not.
    for (const auto& c : cases) EXPECT_EQ(textFromBlock(c.block, c.wide, widenedBytes), c.text) << c.name;
}

TEST(DropPath, EffectChoice) {
    const struct {
        std::uint32_t allowed;
        std::uint32_t chosen;
    } cases[] = {
        {effectMove, effectNone},
        {effectCopy | effectLink, effectCopy},
        {effectLink, effectLink},
        {effectCopy | effectMove | effectLink, effectCopy},
        {effectMove | effectLink, effectLink},
        {effectNone, effectNone},
        {0x80000000u, effectNone},  // scroll only
    };
    // Copy wins over link when both are allowed, and move is not chosen even when it is the only
    // offer.
    for (const auto& c : cases) EXPECT_EQ(chooseDropEffect(c.allowed), c.chosen) << c.allowed;
}

}  // namespace
