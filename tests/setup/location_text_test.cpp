// Bundle paths, parent folders, unique tokens and the status texts of a location.
#include <gtest/gtest.h>

#include <string>

#include "setup/bundle_location.h"
#include "setup/location_status.h"

namespace {

using repair::LocationStatus;

// Checks pure text functions and constants: the paths built below a VST3 folder, the parent of a
// path, the token made of ticks and process id, and the status lines shown to the user. Nothing is
// created on disk, so the folders named need not exist. The texts are compared character by
// character, so a changed wording has to be changed here too.
TEST(BundleLocation, SevenPathsFromTheFolder) {
    const repair::BundleLocation l = repair::bundleLocationAt(L"C:\\Program Files\\Common Files\\VST3");
    EXPECT_EQ(l.root, L"C:\\Program Files\\Common Files\\VST3");
    EXPECT_EQ(l.bundle, L"C:\\Program Files\\Common Files\\VST3\\MORV TESK 1.0.vst3");
    EXPECT_EQ(l.contents, l.bundle + L"\\Contents");
    EXPECT_EQ(l.arch, l.bundle + L"\\Contents\\x86_64-win");
    EXPECT_EQ(l.resources, l.bundle + L"\\Contents\\Resources");
    EXPECT_EQ(l.binary, l.bundle + L"\\Contents\\x86_64-win\\MORV TESK 1.0.vst3");
    EXPECT_EQ(l.metadata, l.bundle + L"\\Contents\\Resources\\moduleinfo.json");
}

TEST(ParentOf, CharactersBeforeTheLastBackslash) {
    // The cut is made at the last backslash, wherever it is. A drive's root therefore loses its
    // backslash and becomes "C:", a path ending in a backslash loses just that, and a text without
    // one comes back whole.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Program Files\\Common Files\\VST3", L"C:\\Program Files\\Common Files"},
        {L"C:\\VST3", L"C:"},
        {L"VST3", L"VST3"},
        {L"", L""},
        {L"a\\", L"a"},
        {L"\\", L""},
    };
    for (const auto& [path, parent] : cases) EXPECT_EQ(repair::parentOf(path), parent);
}

TEST(UniqueToken, DecimalTicksHyphenProcessId) {
    EXPECT_EQ(repair::tokenText(0, 4), L"0-4");
    // The largest 64-bit and 32-bit values, which a signed or narrower conversion would print
    // differently.
    EXPECT_EQ(repair::tokenText(18446744073709551615ull, 4294967295ul), L"18446744073709551615-4294967295");
    EXPECT_EQ(repair::tokenText(1203, 60), L"1203-60");
}

TEST(LocationStatus, TextsWithForeignForAnythingElse) {
    EXPECT_STREQ(repair::statusText(LocationStatus::Absent), L"absent");
    EXPECT_STREQ(repair::statusText(LocationStatus::Incomplete), L"incomplete or missing the scan metadata");
    EXPECT_STREQ(repair::statusText(LocationStatus::Verified), L"binary and scan metadata verified");
    EXPECT_STREQ(repair::statusText(LocationStatus::OldBuild),
                 L"Build 102/103 found. Ready for the sample drop update.");
    EXPECT_STREQ(repair::statusText(LocationStatus::Foreign), L"another file or version is present");
    // Numbers outside the enumeration must still give a valid text.
    EXPECT_STREQ(repair::statusText(static_cast<LocationStatus>(7)), L"another file or version is present");
    EXPECT_STREQ(repair::statusText(static_cast<LocationStatus>(-1)), L"another file or version is present");
}

TEST(LocationStatus, LinePrefixesEndInThreeBlanks) {
    EXPECT_STREQ(repair::sharedLinePrefix, L"Shared copy   ");
    EXPECT_STREQ(repair::userLinePrefix, L"User copy   ");
    EXPECT_STREQ(repair::destinationLinePrefix, L"Destination   ");
    EXPECT_STREQ(repair::scanHeaderLine, L"MORV TESK 1.0   /   Setup 104   /   x64");
}

}  // namespace
