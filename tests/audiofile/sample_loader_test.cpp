/*
 * Writes WAV files and plain bytes into a temporary folder, loads each path through
 * tl::loadSampleFile once per host, and compares the outcome, the status text and the source
 * handed back. The remaining tests pass path and wide string literals straight to the file name
 * helpers and touch no disk. Non-ASCII names occur in both parts, because names must come out as
 * UTF-8 whatever the width of wchar_t.
 */
#include "audiofile/sample_loader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audiofile/sample_file_name.h"
#include "tests/audiofile/sample_fixtures.h"
#include "tests/audiofile/temp_folder.h"

namespace {

using tl::SampleLoadHost;
using tl::SampleLoadOutcome;

TEST(SampleLoader, OutcomesAndStatusTexts) {
    TempFolder folder;
    const fixture::Bytes twoSeconds =
        fixture::wavFile({.rate = 44100}, fixture::sineInts(88200, 1, 44100, 16, false));
    // 1,920,000 frames at 48 kHz are 40 s, ten more than the loader keeps.
    const fixture::Bytes fortySeconds =
        fixture::wavFile({.rate = 48000}, fixture::sineInts(1920000, 1, 48000, 16, false));
    const std::filesystem::path loaded = folder / utf8Path(u8"Glöckchen — 鐘 🔔.wav");
    const std::filesystem::path truncated = folder / utf8Path(u8"långt.aiff");
    const std::filesystem::path thirty = folder / "thirty.wav";
    // 1,440,000 / 48,000 is exactly 30 s, so the limit itself has to give Loaded and not
    // Truncated.
    writeBytes(thirty, fixture::wavFile({.rate = 48000}, fixture::sineInts(1440000, 1, 48000, 16, false)));
    const std::filesystem::path rejected = folder / "noise.wav";
    writeBytes(loaded, twoSeconds);
    // These are WAV bytes under an .aiff name, so the load has to go by the content and not by the
    // extension.
    writeBytes(truncated, fortySeconds);
    // A readable file without a container magic tells Rejected from Unreadable; the plugin has a
    // text for each, the standalone host shares one.
    writeBytes(rejected, fixture::Bytes(5000, 0x41));

    const struct {
        const char* name;
        std::filesystem::path path;
        SampleLoadOutcome outcome;
        const char* plugin;
        const char* standalone;
        // Null means that the load must hand back no source at all.
        const char8_t* sourceName;
    } cases[] = {
        {"missing file", folder / "missing.wav", SampleLoadOutcome::Unreadable,
         "Cannot read the sample. Try a downloaded file on this PC.",
         "Choose a readable mono or stereo PCM WAV or AIFF.", nullptr},
        {"a folder", folder.path(), SampleLoadOutcome::Unreadable,
         "Cannot read the sample. Try a downloaded file on this PC.",
         "Choose a readable mono or stereo PCM WAV or AIFF.", nullptr},
        {"not audio", rejected, SampleLoadOutcome::Rejected,
         "Use a non-silent mono or stereo PCM WAV or AIFF.",
         "Choose a readable mono or stereo PCM WAV or AIFF.", nullptr},
        {"40 seconds", truncated, SampleLoadOutcome::Truncated, "Loaded the first 30 seconds.",
         "Loaded the first 30 seconds.", u8"långt.aiff"},
        {"exactly 30 seconds", thirty, SampleLoadOutcome::Loaded, "Sample loaded. Click Preview to listen.",
         "", u8"thirty.wav"},
        {"2 seconds, non-ASCII name", loaded, SampleLoadOutcome::Loaded,
         "Sample loaded. Click Preview to listen.", "", u8"Glöckchen — 鐘 🔔.wav"},
    };
    for (const auto& c : cases) {
        for (const SampleLoadHost host : {SampleLoadHost::Plugin, SampleLoadHost::Standalone}) {
            const tl::SampleLoad load = tl::loadSampleFile(c.path, host);
            EXPECT_EQ(load.outcome, c.outcome) << c.name;
            EXPECT_EQ(load.status, host == SampleLoadHost::Plugin ? c.plugin : c.standalone) << c.name;
            // This has to stop the test on a mismatch, since the checks below dereference the
            // source.
            ASSERT_EQ(static_cast<bool>(load.source), c.sourceName != nullptr) << c.name;
            if (c.sourceName) {
                // The name is a std::string of UTF-8 bytes, so the char8_t literal is copied unit
                // by unit and not converted.
                const std::u8string expected(c.sourceName);
                EXPECT_EQ(load.source->name, std::string(expected.begin(), expected.end())) << c.name;
                EXPECT_EQ(load.source->truncated, c.outcome == SampleLoadOutcome::Truncated) << c.name;
            }
        }
    }
}

// Only the last extension counts, in either letter case, and a dot inside a folder name does not.
// A bare ".wav" is accepted, although std::filesystem sees a file name without an extension there.
TEST(SampleFileName, Extensions) {
    const struct {
        const wchar_t* path;
        bool sample;
    } cases[] = {
        {L"a.wav", true},
        {L"A.WAV", true},
        {L"b.Wave", true},
        {L"c.aif", true},
        {L"C:\\x\\d.AIFF", true},
        {L"e.aIfC", true},
        {L"/home/u/take 2.wav", true},
        {L"noextension", false},
        {L"f.mp3", false},
        {L"g.flac", false},
        {L"h.aiffx", false},
        {L"i.wav.txt", false},
        {L"j.", false},
        {L".wav", true},
        {L"k.wa", false},
        {L"l.w\u00e1v", false},
        {L"C:\\dir.wav\\file", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tl::isSampleFileName(std::wstring_view(c.path)), c.sample) << static_cast<int>(c.sample);
        const std::wstring_view text(c.path);
        // The path overload is tried for ASCII text only, as turning other wide characters into a
        // path can depend on the platform's narrow encoding.
        const bool ascii = std::all_of(text.begin(), text.end(), [](wchar_t ch) { return ch < 0x80; });
        if (ascii) {
            EXPECT_EQ(tl::isSampleFileName(std::filesystem::path(c.path)), c.sample);
        }
    }
}

// Both slashes separate on every platform, so a Windows path gives its last part even where
// std::filesystem treats the backslash as an ordinary character.
TEST(SampleFileName, NameAfterTheLastSeparator) {
    const struct {
        std::filesystem::path path;
        std::string name;
    } cases[] = {
        {"take.wav", "take.wav"},
        {"/home/u/take.wav", "take.wav"},
        {"C:\\Samples\\bell.aif", "bell.aif"},
        {"mixed/dir\\x.wav", "x.wav"},
        {utf8Path(u8"ordner/Läuten.wav"), "L\xC3\xA4uten.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(tl::sampleNameFromPath(c.path), c.name);
}

TEST(SampleFileName, WideToUtf8) {
    EXPECT_EQ(tl::utf8FromWide(L"a\u00e4\u20ac"), "a\xC3\xA4\xE2\x82\xAC");
    // With a 16-bit wchar_t this is a surrogate pair, which must become one four-byte sequence and
    // not two of three bytes.
    EXPECT_EQ(tl::utf8FromWide(L"\U0001F514"), "\xF0\x9F\x94\x94");
    // Half a surrogate pair has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD, while its
    // neighbours survive.
    if constexpr (sizeof(wchar_t) == 2) {
        const wchar_t lone[] = {L'x', static_cast<wchar_t>(0xD800), L'y', 0};
        EXPECT_EQ(tl::utf8FromWide(lone), "x\xEF\xBF\xBDy");
    }
}

}  // namespace
