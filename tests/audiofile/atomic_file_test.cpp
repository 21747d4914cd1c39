/*
 * Checks that tl::writeFileAtomically either puts exactly the given bytes at the target or fails
 * and leaves what was there. Each test works in a TempFolder of its own, reads results back with
 * readBytes and counts the folder's entries, so leftovers show as well as wrong contents. One test
 * supplies its bytes through a callback while the write is running.
 */
#include "audiofile/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/audiofile/temp_folder.h"

namespace {

const std::vector<std::uint8_t> first = {1, 2, 3, 4, 5};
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

// The bytes are made only when the writer asks for them, so a write ahead of its request would
// put zeros in the file.
TEST(AtomicFile, AsksForTheBytesBeforeWritingThem) {
    struct Maker {
        // Three MiB and five bytes, so the size is no round block count and the last request must
        // cover an odd tail.
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(3 * 1048576 + 5, 0);
        std::vector<std::size_t> asked;
        static void make(void* context, std::size_t count) {
            auto& m = *static_cast<Maker*>(context);
            // Resumes where the previous request ended, so each byte is made once; a count no
            // larger than the last makes nothing.
            for (std::size_t i = m.asked.empty() ? 0 : m.asked.back(); i < count; ++i)
                m.bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
            m.asked.push_back(count);
        }
    } maker;
    TempFolder folder;
    ASSERT_TRUE(tl::writeFileAtomically(folder / "made.wav", maker.bytes, false, Maker::make, &maker));
    EXPECT_EQ(readBytes(folder / "made.wav"), maker.bytes);
    ASSERT_FALSE(maker.asked.empty());
    EXPECT_TRUE(std::is_sorted(maker.asked.begin(), maker.asked.end()));
    EXPECT_EQ(maker.asked.back(), maker.bytes.size());
}

TEST(AtomicFile, FailureLeavesNothing) {
    TempFolder folder;
    EXPECT_FALSE(tl::writeFileAtomically(folder / "missing" / "x.wav", first, true));
    std::filesystem::create_directory(folder / "taken.wav");
    EXPECT_FALSE(tl::writeFileAtomically(folder / "taken.wav", first, true)) << "a folder is in the way";
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.wav"));
    // The one entry is the folder taken.wav itself, so neither failed write added anything.
    EXPECT_EQ(folder.entries().size(), 1u);
}

}  // namespace
