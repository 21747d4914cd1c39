/*
 * Feeds synthetic audio to tl::analyseSource and checks what it accepts and what it leaves behind.
 * The call works in place: it returns false for audio it refuses, and otherwise the same object
 * holds the scaled frames, an overview of peak magnitudes and a list of onset positions, which the
 * tests then read. Most tests start from a constant signal made by sourceOf and overwrite a few
 * frames, so that one rule at a time decides the result. The last ones turn to the built-in sample
 * and check its length, level and fade, that all threads share one object, and that building it
 * again gives identical bytes.
 */
#include "engine/source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <future>
#include <limits>
#include <vector>

namespace {

using tl::Source;
using tl::StereoFrame;

// The default fill is neither silent nor above 1, so length alone decides in the limit test, and
// its channels differ so that a swap would show.
Source sourceOf(std::size_t frames, StereoFrame fill = {0.5f, -0.25f}) {
    Source s;
    s.frames.assign(frames, fill);
    return s;
}

TEST(Source, FrameCountLimits) {
    // Both limits are inclusive: 64 and 1440000 frames pass, one fewer or one more is refused.
    const struct {
        std::size_t frames;
        bool ok;
    } cases[] = {{0, false}, {63, false}, {64, true}, {1440000, true}, {1440001, false}};
    for (const auto& c : cases) {
        Source s = sourceOf(c.frames);
        EXPECT_EQ(tl::analyseSource(s), c.ok) << c.frames;
    }
}

TEST(Source, RejectsSilentAndNonFiniteAudio) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The bad values sit in the first and last frame and in different channels, so a scan that
    // misses an end or a side is caught.
    const struct {
        const char* name;
        std::size_t index;
        StereoFrame frame;
        StereoFrame fill;
    } cases[] = {
        {"all zero", 0, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {"peak 5e-8", 10, {5e-8f, 0.0f}, {0.0f, 0.0f}},
        {"NaN left at the end", 999, {nan, 0.1f}, {0.2f, 0.2f}},
        {"infinity right at the start", 0, {0.1f, -inf}, {0.2f, 0.2f}},
    };
    for (const auto& c : cases) {
        Source s = sourceOf(1000, c.fill);
        s.frames[c.index] = c.frame;
        EXPECT_FALSE(tl::analyseSource(s)) << c.name;
    }
    Source quiet = sourceOf(1000, {0.0f, 0.0f});
    // One sample of 2e-7 in one channel is enough, while the 5e-8 peak above is refused: the
    // silence limit lies between them.
    quiet.frames[3].right = 2e-7f;
    EXPECT_TRUE(tl::analyseSource(quiet));
}

TEST(Source, ScalesOnlyPeaksAboveOne) {
    Source loud = sourceOf(500, {0.5f, -0.25f});
    // The peak of 2.0 divides every sample in both channels by 2, which keeps their balance: 1.0
    // becomes 0.5 and the fill 0.5 becomes 0.25. Halving is exact in binary, so exact comparison
    // works.
    loud.frames[7] = {-2.0f, 1.0f};
    ASSERT_TRUE(tl::analyseSource(loud));
    EXPECT_EQ(loud.frames[7].left, -1.0f);
    EXPECT_EQ(loud.frames[7].right, 0.5f);
    EXPECT_EQ(loud.frames[0].left, 0.25f);
    EXPECT_EQ(loud.frames[0].right, -0.125f);

    Source nearlyOne = sourceOf(500, {0.5f, -0.25f});
    // Slightly above 1 yet left alone: scaling has a small tolerance, so rounding errors do not
    // cause a rescale.
    nearlyOne.frames[7].left = 1.0000005f;
    ASSERT_TRUE(tl::analyseSource(nearlyOne));
    EXPECT_EQ(nearlyOne.frames[7].left, 1.0000005f);
    EXPECT_EQ(nearlyOne.frames[0].left, 0.5f);
}

TEST(Source, OverviewOfAShortSourceRepeatsFrames) {
    Source s = sourceOf(100, {0.0f, 0.0f});
    // Every frame gets its own value, so a bucket shows which frame it came from. The right
    // channel is negative because the overview holds magnitudes.
    for (std::size_t i = 0; i < 100; ++i)
        s.frames[i] = {static_cast<float>(i + 1) / 100.0f, -static_cast<float>(i + 1) / 200.0f};
    ASSERT_TRUE(tl::analyseSource(s));
    for (int b = 0; b < tl::overviewBuckets; ++b) {
        // Integer division maps 768 buckets onto 100 frames: bucket 7 gives 700 / 768 = 0, bucket
        // 8 gives 800 / 768 = 1, and the last, 767, gives 99.
        const std::size_t frame = 100u * static_cast<std::size_t>(b) / 768u;
        EXPECT_EQ(s.overview[b].left, s.frames[frame].left) << b;
        EXPECT_EQ(s.overview[b].right, -s.frames[frame].right) << b;
    }
    EXPECT_EQ(s.overview[0].left, s.overview[1].left);
}

TEST(Source, OverviewBucketsTakeTheLargestMagnitudes) {
    Source s = sourceOf(768 * 4, {0.1f, 0.1f});
    // With four frames to a bucket, frames 4 to 7 form bucket 1. Its left peak comes from frame 5
    // and its right peak from frame 6, so the channels are searched separately; buckets 0 and 2
    // must stay at the fill.
    s.frames[5] = {-0.9f, 0.3f};
    s.frames[6] = {0.2f, -0.7f};
    ASSERT_TRUE(tl::analyseSource(s));
    EXPECT_EQ(s.overview[1].left, 0.9f);
    EXPECT_EQ(s.overview[1].right, 0.7f);
    EXPECT_EQ(s.overview[0].left, 0.1f);
    EXPECT_EQ(s.overview[2].right, 0.1f);
}

TEST(Source, OnsetRules) {
    // A 1.0 peak makes the threshold 0.008: a block whose loudest sample reaches it is an onset.
    Source s = sourceOf(240 * 20, {0.0f, 0.0f});
    s.frames[10] = {1.0f, 0.0f};
    // Block 1 covers frames 240 to 479. Exactly -0.008 in the right channel counts, so the test is
    // on magnitude, on both channels and inclusive.
    s.frames[240 + 30] = {0.0f, -0.008f};
    s.frames[480 + 17] = {0.0079f, 0.0f};
    // Two equally loud samples in one block give one onset, at the earlier frame, 725.
    s.frames[720 + 5] = {0.5f, 0.0f};
    s.frames[720 + 9] = {0.0f, -0.5f};
    ASSERT_TRUE(tl::analyseSource(s));
    EXPECT_EQ(s.onsets, (std::vector<std::int32_t>{10, 270, 725}));

    // A quiet source scales the threshold with its own peak.
    Source quiet = sourceOf(240 * 10, {0.0f, 0.0f});
    quiet.frames[0] = {0.1f, 0.0f};
    // Computed in float so that the limit is met exactly; the next float below it, used in block
    // 2, must then fail.
    const float threshold = 0.1f * 0.008f;
    quiet.frames[240 + 1] = {threshold, 0.0f};
    quiet.frames[480 + 2] = {std::nextafter(threshold, 0.0f), 0.0f};
    ASSERT_TRUE(tl::analyseSource(quiet));
    EXPECT_EQ(quiet.onsets, (std::vector<std::int32_t>{0, 241}));
}

TEST(Source, DenseSourcesHaveNoOnsets) {
    Source tone = sourceOf(48000, {0.0f, 0.0f});
    for (std::size_t i = 0; i < tone.frames.size(); ++i) {
        // One period is about 126 frames, so each block of 240 holds a full swing and is loud.
        const float v = static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
        tone.frames[i] = {v, v};
    }
    ASSERT_TRUE(tl::analyseSource(tone));
    EXPECT_TRUE(tone.onsets.empty());

    // 45 of 100 blocks loud is dense; 44 of 100 keeps the list.
    for (const auto& [loudBlocks, kept] : {std::pair{45, false}, std::pair{44, true}}) {
        // 24000 frames make 100 blocks of 240, so the number of loud blocks is also the
        // percentage.
        Source clicks = sourceOf(24000, {0.0f, 0.0f});
        for (int b = 0; b < loudBlocks; ++b)
            clicks.frames[static_cast<std::size_t>(b) * 240 + 3] = {0.5f, 0.5f};
        ASSERT_TRUE(tl::analyseSource(clicks));
        // A dense source is still accepted; only its list is left empty.
        EXPECT_EQ(clicks.onsets.size(), kept ? static_cast<std::size_t>(loudBlocks) : 0u) << loudBlocks;
    }
}

TEST(Source, GlassGarden) {
    const tl::SourceRef& glass = tl::builtInSource();
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass->name, "Glass garden");
    ASSERT_EQ(glass->frames.size(), 192000u);
    EXPECT_FALSE(glass->truncated);
    EXPECT_TRUE(glass->onsets.empty());
    EXPECT_EQ(glass->frames[0].left, 0.0f);
    EXPECT_EQ(glass->frames[0].right, 0.0f);

    float peak = 0.0f;
    for (const StereoFrame& f : glass->frames) peak = std::max({peak, std::fabs(f.left), std::fabs(f.right)});
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.000001f);

    // The last tenth of a second fades out linearly: the envelope there is (4 - t) * 10.
    float fadeStart = 0.0f, fadeEnd = 0.0f;
    // Compares the first and last 1200 frames of the fade. At 48000 frames a second the envelope
    // runs from 1 to 0.75 in the first stretch and from 0.25 to 0 in the last.
    for (std::size_t j = 187200; j < 188400; ++j)
        fadeStart = std::max(fadeStart, std::fabs(glass->frames[j].left));
    for (std::size_t j = 190800; j < 192000; ++j)
        fadeEnd = std::max(fadeEnd, std::fabs(glass->frames[j].left));
    EXPECT_LT(fadeEnd, fadeStart * 0.3f);
    EXPECT_LT(std::fabs(glass->frames[191999].left), 1e-4f);
}

TEST(Source, BuiltInSourceIsOneObjectForAllThreads) {
    std::vector<std::future<const Source*>> users;
    // std::launch::async gives each call its own thread; the default policy could run them all on
    // this one.
    for (int i = 0; i < 8; ++i)
        users.push_back(std::async(std::launch::async, [] { return tl::builtInSource().get(); }));
    const Source* first = tl::builtInSource().get();
    for (auto& u : users) EXPECT_EQ(u.get(), first);
    // The new object lives until the end of this statement, alongside the shared one, so their
    // addresses must differ.
    EXPECT_NE(tl::makeGlassMallet().get(), first);
}

TEST(Source, GlassMalletIsReproducible) {
    const tl::SourceRef again = tl::makeGlassMallet();
    const tl::SourceRef& shared = tl::builtInSource();
    ASSERT_EQ(again->frames.size(), shared->frames.size());
    // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 would count as
    // different. The size check above keeps the read in range.
    EXPECT_EQ(0, std::memcmp(again->frames.data(), shared->frames.data(),
                             again->frames.size() * sizeof(StereoFrame)));
}

}  // namespace
