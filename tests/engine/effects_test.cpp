/*
 * Checks the delay and reverb that are applied in place to a finished loop. Clicks in silent loops
 * give echoes whose frames and gains can be worked out by hand, while seeded noise is run through
 * both the engine and a plain reference version and compared bit for bit. Many checks demand exact
 * equality, so expected values have to be computed with float operations that round just as the
 * engine's do.
 */
#include "engine/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/patterns.h"
#include "render_reference.h"

namespace {

using tl::StereoFrame;

// At 120 beats per minute a beat lasts half a second, which is 24000 frames at 48000 frames per
// second.
constexpr double beatAt120 = 24000.0;

std::vector<StereoFrame> noise(std::size_t n, std::uint32_t seed) {
    std::vector<StereoFrame> frames(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Left and right take neighbouring counters, 2i and 2i + 1, so the two channels get
        // different noise and a seed reproduces it exactly.
        const auto k = static_cast<std::uint32_t>(2 * i);
        frames[i] = {tl::unitRandom(seed + k * tl::GOLDEN) - 0.5f,
                     tl::unitRandom(seed + (k + 1) * tl::GOLDEN) - 0.5f};
    }
    return frames;
}

bool bitIdentical(const std::vector<StereoFrame>& a, const std::vector<StereoFrame>& b) {
    // Comparing bytes is stricter than ==, because it tells 0.0 from -0.0.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(StereoFrame)) == 0;
}

struct Echo {
    std::size_t frame;
    bool left;  // which channel carries it
    float gain;
};

// Every non-zero sample of `frames`, which must be exactly the click plus the given echoes.
void expectOnlyEchoes(const std::vector<StereoFrame>& frames, std::size_t click,
                      const std::vector<Echo>& echoes) {
    std::vector<StereoFrame> expected(frames.size(), StereoFrame{0.0f, 0.0f});
    expected[click].left = 1.0f;
    for (const Echo& e : echoes) (e.left ? expected[e.frame].left : expected[e.frame].right) += e.gain;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].left, expected[i].left) << "frame " << i;
        ASSERT_EQ(frames[i].right, expected[i].right) << "frame " << i;
    }
}

float tapGain(int tap, float delay) {
    // Each tap is 0.48 times the one before: at full delay tap 1 is 0.68, tap 2 0.3264 and tap 3
    // 0.15667. The grouping matters because callers compare the float results exactly.
    return std::pow(0.48f, static_cast<float>(tap - 1)) * (delay * 0.68f);
}

TEST(Delay, SingleClickAt120BpmEchoesOnDottedEighths) {
    std::vector<StereoFrame> frames(200000, StereoFrame{0.0f, 0.0f});
    frames[0].left = 1.0f;
    // The lag is three quarters of a beat, 0.75 × 24000 = 18000 frames. A click on the left first
    // returns on the right, then the sides alternate.
    tl::applyTextureEffects(frames, 1.0f, 0.0f, beatAt120);
    expectOnlyEchoes(frames, 0,
                     {{18000, false, tapGain(1, 1.0f)},
                      {36000, true, tapGain(2, 1.0f)},
                      {54000, false, tapGain(3, 1.0f)},
                      {72000, true, tapGain(4, 1.0f)},
                      {90000, false, tapGain(5, 1.0f)}});
    const struct {
        std::size_t frame;
        float value;
    } printed[] = {{18000, 0.68f}, {36000, 0.3264f}, {54000, 0.15667f}, {72000, 0.07520f}, {90000, 0.03610f}};
    for (const auto& p : printed) {
        const StereoFrame f = frames[p.frame];
        EXPECT_NEAR(f.left + f.right, p.value, 5e-6f) << p.frame;
    }
}

TEST(Delay, EchoesWrapAroundTheLoop) {
    // In 50000 frames tap 3 falls at 54000 and wraps to 4000; in 100000 frames a click at 99990
    // first returns at 117990, which wraps to 17990.
    const struct {
        std::size_t frames;
        std::size_t click;
        std::vector<std::size_t> at;  // echo frames of taps 1..5
    } cases[] = {
        {50000, 0, {18000, 36000, 4000, 22000, 40000}},
        {100000, 99990, {17990, 35990, 53990, 71990, 89990}},
        {18000, 5, {5, 5, 5, 5, 5}},  // the lag is a whole number of loops
        {1000, 999, {999, 999, 999, 999, 999}},
    };
    for (const auto& c : cases) {
        std::vector<StereoFrame> frames(c.frames, StereoFrame{0.0f, 0.0f});
        frames[c.click].left = 1.0f;
        tl::applyTextureEffects(frames, 0.5f, 0.0f, beatAt120);
        std::vector<Echo> echoes;
        for (int tap = 1; tap <= 5; ++tap)
            echoes.push_back({c.at[tap - 1], tap % 2 == 0, tapGain(tap, 0.5f)});
        SCOPED_TRACE(c.frames);
        if (c.frames == 50000 || c.frames == 100000) {
            expectOnlyEchoes(frames, c.click, echoes);
        } else {
            // Every echo lands on the click itself.
            float left = 1.0f, right = 0.0f;
            // Additions run in tap order, since float sums depend on the order: taps 2 and 4 join
            // the click on the left, taps 1, 3 and 5 make up the right.
            for (const Echo& e : echoes) (e.left ? left : right) += e.gain;
            EXPECT_EQ(frames[c.click].left, left);
            EXPECT_EQ(frames[c.click].right, right);
        }
    }
}

TEST(Effects, ThresholdsCompareTheSinglePrecisionDial) {
    const std::vector<StereoFrame> input = noise(30000, 7);
    // 0.001f is slightly larger than the double 0.001, so comparing in double precision would
    // switch the effect on at 0.001f. These cases need the comparison in float, where the
    // threshold is not exceeded.
    const struct {
        float delay;
        float reverb;
        bool changes;
    } cases[] = {
        {0.0f, 0.0f, false},     {0.001f, 0.0f, false}, {0.0f, 0.001f, false},
        {0.001f, 0.001f, false}, {0.0011f, 0.0f, true}, {0.0f, 0.0011f, true},
    };
    for (const auto& c : cases) {
        std::vector<StereoFrame> frames = input;
        tl::applyTextureEffects(frames, c.delay, c.reverb, beatAt120);
        EXPECT_EQ(!bitIdentical(frames, input), c.changes) << c.delay << " " << c.reverb;
    }
}

TEST(Reverb, FirstEchoComesFromTheShortestLine) {
    // With a long, otherwise silent loop the pre-roll is silent; the click returns after 1427 frames
    // through line A, smoothed by 0.48, on both sides.
    std::vector<StereoFrame> frames(200000, StereoFrame{0.0f, 0.0f});
    frames[0].left = 1.0f;
    tl::applyTextureEffects(frames, 0.0f, 1.0f, beatAt120);
    EXPECT_EQ(frames[0].left, 1.0f);
    EXPECT_EQ(frames[0].right, 0.0f);
    for (std::size_t i = 1; i < 1427; ++i) ASSERT_EQ(frames[i].left + frames[i].right, 0.0f) << i;
    const float wet = 0.32f;
    EXPECT_EQ(frames[1427].left, 0.48f * wet);
    EXPECT_EQ(frames[1427].right, 0.48f * wet);
}

TEST(Reverb, PreRollIsTakenFromTheLoopItself) {
    // Short loops get three whole passes first; long ones the last 144 000 frames, wrapped.
    for (std::size_t n : {700u, 20000u, 47999u, 48000u, 60000u, 150000u}) {
        // The sizes lie around 48000, where three passes are exactly 144000 frames. At 60000 the
        // pre-roll spans 2.4 loops, and at 150000 it fits within one.
        const std::vector<StereoFrame> input = noise(n, static_cast<std::uint32_t>(n));
        std::vector<StereoFrame> engine = input;
        tl::applyTextureEffects(engine, 0.0f, 0.8f, beatAt120);
        std::vector<StereoFrame> plain = input;
        reference::effects(plain, 0.0f, 0.8f, beatAt120);
        EXPECT_TRUE(bitIdentical(engine, plain)) << n;
    }
    // The tail at the loop's start really comes from the loop's end: a click only in the last frame
    // is heard before the loop's first pass reaches it.
    std::vector<StereoFrame> frames(200000, StereoFrame{0.0f, 0.0f});
    frames.back().left = 1.0f;
    tl::applyTextureEffects(frames, 0.0f, 1.0f, beatAt120);
    // The click at 199999 returns 1427 frames later, at 201426, which is 1426 after wrapping.
    EXPECT_NE(frames[1426].left, 0.0f);
    EXPECT_EQ(frames[1425].left, 0.0f);
}

TEST(Effects, SilenceStaysSilent) {
    for (std::size_t n : {1u, 500u, 100000u}) {
        std::vector<StereoFrame> frames(n, StereoFrame{0.0f, 0.0f});
        tl::applyTextureEffects(frames, 1.0f, 1.0f, 60000.0);
        for (const StereoFrame& f : frames) ASSERT_TRUE(f.left == 0.0f && f.right == 0.0f) << n;
    }
    std::vector<StereoFrame> empty;
    tl::applyTextureEffects(empty, 1.0f, 1.0f, 60000.0);
    EXPECT_TRUE(empty.empty());
}

TEST(Effects, MatchesThePlainAlgorithm) {
    // The cases include a beat that is no whole number of frames (2880000 / 122 is about
    // 23606.56), and loops of 4801 and 64 frames, far shorter than their delay lags of 54000 and
    // 7200.
    const struct {
        std::size_t frames;
        float delay;
        float reverb;
        double beat;
    } cases[] = {
        {377705, 0.24f, 0.44f, 2880000.0 / 122.0},
        {96000, 1.0f, 1.0f, 24000.0},
        {4801, 0.7f, 0.2f, 72000.0},
        {64, 0.3f, 0.9f, 9600.0},
    };
    for (const auto& c : cases) {
        const std::vector<StereoFrame> input = noise(c.frames, 99);
        std::vector<StereoFrame> engine = input;
        tl::applyTextureEffects(engine, c.delay, c.reverb, c.beat);
        std::vector<StereoFrame> plain = input;
        reference::effects(plain, c.delay, c.reverb, c.beat);
        EXPECT_TRUE(bitIdentical(engine, plain)) << c.frames;
    }
}

}  // namespace
