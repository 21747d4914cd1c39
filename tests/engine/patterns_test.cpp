/*
 * Checks how section orders are made from a seed, stored and changed. Hash values and shuffled
 * orders are pinned to exact numbers, so any change to that arithmetic shows up here. The later
 * tests start from default Settings, change the bar count, locks or bar seeds, call setSeed or
 * reshuffleSections, and read the same object back. Two rules run through them: a locked bar keeps
 * its section and its bar seed, while an unlocked bar has its bar seed set to 0.
 */
#include "engine/patterns.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tl::SectionOrder;
using tl::Settings;

std::vector<int> firstEntries(const SectionOrder& order, int n) {
    return std::vector<int>(order.begin(), order.begin() + n);
}

// One bit is set per section, so for n = 4 the mask must be 0b1111: the order 0, 0, 3, 1 gives
// only 0b1011, and a section number of 4 sets a bit too many. Entries from n on must be 0, because
// other tests compare whole arrays.
bool isPermutation(const SectionOrder& order, int n) {
    std::uint32_t seen = 0;
    for (int b = 0; b < n; ++b) seen |= 1u << order[static_cast<std::size_t>(b)];
    for (int b = n; b < tl::maxBars; ++b)
        if (order[static_cast<std::size_t>(b)] != 0) return false;
    return seen == (1u << n) - 1u;
}

TEST(Generator, HashAndUnitRandom) {
    EXPECT_EQ(tl::mix32(0), 0u);
    EXPECT_EQ(tl::GOLDEN, 0x9E3779B9u);
    EXPECT_EQ(tl::mix32(1), 0x688990C0u);
    EXPECT_EQ(tl::mix32(tl::GOLDEN), 0x01FCE552u);
    EXPECT_EQ(tl::unitRandom(0), 0.0f);
    // The low 8 bits of the hash are dropped. The 24 bits left fit a float exactly, and the
    // largest result is 16777215 / 16777216, still below 1.
    EXPECT_EQ(tl::unitRandom(1), static_cast<float>(0x688990C0u >> 8) / 16777216.0f);
    for (std::uint32_t x = 1; x < 100000; x += 97) {
        const float u = tl::unitRandom(x * tl::GOLDEN);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
}

TEST(ShuffleOrder, KnownTables) {
    const struct {
        int n;
        std::uint32_t seed;
        std::vector<int> order;
    } cases[] = {
        {4, 271828, {2, 0, 3, 1}},
        {8, 271828, {4, 3, 2, 7, 0, 5, 6, 1}},
        {16, 271828, {5, 10, 3, 9, 13, 11, 8, 7, 14, 12, 15, 4, 2, 0, 6, 1}},
        {2, 271828, {0, 1}},
        {4, 1, {1, 0, 3, 2}},
        {1, 271828, {0}},
    };
    for (const auto& c : cases) {
        const SectionOrder order = tl::shuffleOrder(c.n, c.seed);
        EXPECT_EQ(firstEntries(order, c.n), c.order) << c.n << " bars, seed " << c.seed;
        EXPECT_TRUE(isPermutation(order, c.n));
    }
    // A bar count of zero or less gives the all-zero order.
    EXPECT_EQ(tl::shuffleOrder(0, 5), SectionOrder{});
    EXPECT_EQ(tl::shuffleOrder(-3, 5), SectionOrder{});
}

TEST(SectionOrder, StoredOrderWinsOnlyWhenItMatchesTheBarCount) {
    Settings s;
    EXPECT_EQ(firstEntries(tl::sectionOrder(s), 4), (std::vector<int>{2, 0, 3, 1}));
    s.orderCount = 4;
    s.order = {3, 1, 0, 2};
    EXPECT_EQ(tl::sectionOrder(s), (SectionOrder{3, 1, 0, 2}));
    // orderCount is still 4 and no longer equals barCount, so the order comes from the seed again.
    s.barCount = 8;  // a stale stored order is ignored
    EXPECT_EQ(tl::sectionOrder(s), tl::shuffleOrder(8, s.seed));
}

TEST(SetSeed, InstallsOrderSeedAndMapping) {
    Settings s;
    s.mapped = 0;
    s.barSeeds[0] = 77;
    // Bar 9 lies beyond the 4 bars in use, yet its seed must be cleared as well.
    s.barSeeds[9] = 5;
    tl::setSeed(s, 1);
    EXPECT_EQ(s.seed, 1u);
    EXPECT_EQ(s.mapped, 1);
    EXPECT_EQ(s.orderCount, 4);
    EXPECT_EQ(s.order, (SectionOrder{1, 0, 3, 2}));
    EXPECT_EQ(s.barSeeds, (std::array<std::uint32_t, 16>{}));
    EXPECT_TRUE(tl::isValid(s));
}

TEST(SetSeed, LockedBarsKeepTheirSectionsAndBarSeeds) {
    // 0x7FFF leaves only bar 15 free and 0b1111 leaves none, so in those cases the whole old order
    // has to survive whatever the seed is.
    const struct {
        int bars;
        std::uint32_t locks;
    } cases[] = {{4, 0b0010}, {4, 0b1001}, {8, 0b10110100}, {16, 0xA5A5}, {16, 0x7FFF}, {4, 0b1111}};
    for (const auto& c : cases) {
        for (std::uint32_t seed : {1u, 2u, 99u, 271829u, 999999u}) {
            Settings s;
            s.barCount = c.bars;
            s.barLocks = c.locks;
            for (int b = 0; b < 16; ++b)
                s.barSeeds[static_cast<std::size_t>(b)] = 1000u + static_cast<std::uint32_t>(b);
            // Taken before setSeed, while no order is stored, so this is the default seed's
            // shuffle for the bar count.
            const SectionOrder old = tl::sectionOrder(s);
            tl::setSeed(s, seed);
            EXPECT_TRUE(isPermutation(s.order, c.bars));
            for (int b = 0; b < 16; ++b) {
                const bool locked = (c.locks >> b) & 1u;
                const auto i = static_cast<std::size_t>(b);
                if (b < c.bars && locked) {
                    EXPECT_EQ(s.order[i], old[i]) << "bar " << b << " seed " << seed;
                }
                EXPECT_EQ(s.barSeeds[i], locked ? 1000u + static_cast<std::uint32_t>(b) : 0u);
            }
        }
    }
    // Bar 1 locked on the default order 2, 0, 3, 1 keeps section 0.
    for (std::uint32_t seed = 1; seed < 300; ++seed) {
        Settings s;
        s.barLocks = 0b0010;
        tl::setSeed(s, seed);
        ASSERT_EQ(s.order[1], 0) << seed;
    }
}

TEST(Vortel, ChangesSeedAndOrderOfUnlockedBars) {
    Settings s;
    const SectionOrder old = tl::sectionOrder(s);
    tl::reshuffleSections(s, 12345);
    EXPECT_NE(s.seed, 271828u);
    EXPECT_NE(s.order, old);
    EXPECT_EQ(s.orderCount, 4);
    EXPECT_TRUE(tl::isValid(s));
}

TEST(Vortel, CandidateEqualToTheSeedIsSkipped) {
    Settings s;
    tl::reshuffleSections(s, s.seed);
    // The next candidate is derived from the current one.
    EXPECT_NE(s.seed, 271828u);
    // A candidate reached by the search has to stay within 1 to 999999.
    EXPECT_GE(s.seed, 1u);
    EXPECT_LE(s.seed, 999999u);
}

TEST(Vortel, OneUnlockedBarTakesTheFirstDifferentCandidate) {
    Settings s;
    s.barCount = 8;
    s.barLocks = 0b11011111;  // only bar 5 unlocked
    const SectionOrder old = tl::sectionOrder(s);
    tl::reshuffleSections(s, 4242);
    EXPECT_EQ(s.seed, 4242u);
    EXPECT_EQ(s.order, old);  // the only section left to bar 5 is its own
}

TEST(Vortel, AllLockedChangesNothing) {
    Settings s;
    s.barLocks = 0b1111;
    s.barSeeds[2] = 9;
    tl::reshuffleSections(s, 4242);
    EXPECT_EQ(s.seed, 271828u);
    // The count stays 0: with every bar locked, not even the order in use is written into the
    // settings.
    EXPECT_EQ(s.orderCount, 0);
    EXPECT_EQ(s.order, SectionOrder{});
    EXPECT_EQ(s.barSeeds[2], 9u);
}

TEST(Vortel, OneBarOnlyChangesTheSeed) {
    Settings s;
    s.barCount = 1;
    s.barSeeds[0] = 31;
    tl::reshuffleSections(s, 4242);
    EXPECT_EQ(s.seed, 4242u);
    EXPECT_EQ(s.order[0], 0);
    EXPECT_EQ(s.orderCount, 1);
    EXPECT_EQ(s.barSeeds[0], 0u);
}

TEST(Vortel, TwoBarsEventuallySwap) {
    // With two bars only one different order exists; VORTEL searches the candidates for it.
    Settings s;
    s.barCount = 2;
    // The default seed gives two bars the order 0, 1, so the only acceptable result is 1, 0.
    const SectionOrder old = tl::sectionOrder(s);
    tl::reshuffleSections(s, 777);
    EXPECT_NE(s.order, old);
    EXPECT_NE(s.seed, 271828u);
}

TEST(Vortel, LockingCopiesTheSeedAndVortelClearsItAfterUnlocking) {
    // Locking (done by the edit commands) stores the seed; VORTEL keeps it while locked.
    Settings s;
    s.barSeeds[2] = s.seed;
    s.barLocks = 0b0100;
    tl::reshuffleSections(s, 555);
    EXPECT_EQ(s.barSeeds[2], 271828u);
    // The lock bit alone decides whether a bar seed survives, so the seed copied above is dropped
    // by the next reshuffle.
    s.barLocks = 0;
    tl::reshuffleSections(s, 556);
    EXPECT_EQ(s.barSeeds[2], 0u);
}

}  // namespace
