/*
 * Exercises writeFileAtomically in a temporary folder, covering creation, refusal, replacement and
 * failure. Reading the target back shows which content survived, and counting the folder's entries
 * would reveal a leftover file.
 */
#include "audiofile/atomic_file.h"

#include <gtest/gtest.h>

#include "tests/audiofile/temp_folder.h"

namespace {

const std::vector<std::uint8_t> first = {1, 2, 3, 4, 5};
// Differs from the first content in both length and bytes, so a partial or mixed write cannot
// compare equal.
const std::vector<std::uint8_t> second(70000, 0xA5);

TEST(AtomicFile, WritesReplacesAndRefuses) {
    TempFolder folder;
    const std::filesystem::path target = folder / utf8Path(u8"Export ä 鐘.wav");
    ASSERT_TRUE(tl::writeFileAtomically(target, first, false));
    EXPECT_EQ(readBytes(target), first);

    EXPECT_FALSE(tl::writeFileAtomically(target, second, false)) << "an existing target is not replaced";
    EXPECT_EQ(readBytes(target), first);

    ASSERT_TRUE(tl::writeFileAtomically(target, second, true));
    EXPECT_EQ(readBytes(target), second);

    ASSERT_TRUE(tl::writeFileAtomically(folder / "empty.wav", {}, false));
    EXPECT_TRUE(readBytes(folder / "empty.wav").empty());
    EXPECT_EQ(folder.entries().size(), 2u) << "no temporary file is left behind";
}

TEST(AtomicFile, FailureLeavesNothing) {
    TempFolder folder;
    // The parent folder does not exist, and allowing replacement must not make the write succeed.
    EXPECT_FALSE(tl::writeFileAtomically(folder / "missing" / "x.wav", first, true));
    std::filesystem::create_directory(folder / "taken.wav");
    EXPECT_FALSE(tl::writeFileAtomically(folder / "taken.wav", first, true)) << "a folder is in the way";
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.wav"));
    // The one entry is the folder created above, so neither failed write added anything.
    EXPECT_EQ(folder.entries().size(), 1u);
}

}  // namespace
