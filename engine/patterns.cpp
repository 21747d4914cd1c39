/*
 * Decides which source section each bar takes, as a permutation derived from a seed. An order
 * stored in the settings wins while its count matches a valid bar count; otherwise the order is
 * computed from the seed. Setting a seed stores a new order in which locked bars keep their
 * sections, and reshuffling tries seeds until that order changes.
 */
#include "engine/patterns.h"

#include <algorithm>
#include <utility>

namespace tl {

SectionOrder shuffleOrder(int n, std::uint32_t seed) {
    SectionOrder p{};
    // An order longer than the 16 bars a texture can have has no place to live.
    if (n <= 0 || n > maxBars) return p;
    for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    const auto count = static_cast<std::uint32_t>(n);
    // A Fisher-Yates shuffle from the top down; each swap index depends only on the seed, k and
    // the count, so equal inputs give equal orders.
    for (std::uint32_t k = count; k >= 2; --k) {
        const std::uint32_t h = mix32(seed ^ ((k - 1) * GOLDEN) ^ count);
        std::swap(p[k - 1], p[h % k]);
    }
    return p;
}

SectionOrder sectionOrder(const Settings& settings) {
    if (settings.orderCount == settings.barCount && settings.barCount >= 1 && settings.barCount <= maxBars) {
        SectionOrder stored{};
        std::copy_n(settings.order.begin(), settings.barCount, stored.begin());
        return stored;
    }
    return shuffleOrder(settings.barCount, settings.seed);
}

void setSeed(Settings& settings, std::uint32_t seed) {
    const int n = std::clamp(settings.barCount, 0, maxBars);
    // Read before the fields below are overwritten, because locked bars need the order in force
    // until now.
    const SectionOrder old = sectionOrder(settings);
    SectionOrder order = shuffleOrder(n, seed);
    // Ascending order keeps earlier locked bars in place: their sections already sit at their own bars.
    for (int j = 0; j < n; ++j) {
        if (!(settings.barLocks & (1u << j))) continue;
        const auto first = order.begin();
        const auto found = std::find(first, first + n, old[static_cast<std::size_t>(j)]);
        if (found != first + n) std::swap(order[static_cast<std::size_t>(j)], *found);
    }
    settings.order = order;
    settings.orderCount = n;
    settings.mapped = 1;
    settings.seed = seed;
    for (int b = 0; b < maxBars; ++b)
        if (!(settings.barLocks & (1u << b))) settings.barSeeds[static_cast<std::size_t>(b)] = 0;
}

void reshuffleSections(Settings& settings, std::uint32_t candidate) {
    const int n = std::min(settings.barCount, maxBars);
    if (n < 1) return;
    int unlocked = 0;
    for (int b = 0; b < n; ++b)
        if (!(settings.barLocks & (1u << b))) ++unlocked;
    if (unlocked == 0) return;

    const Settings before = settings;
    const SectionOrder old = sectionOrder(before);
    std::uint32_t c = candidate;
    for (std::uint32_t k = 0; k < 128; ++k) {
        settings = before;
        if (c != settings.seed) {
            setSeed(settings, c);
            // With one unlocked bar the other sections are pinned, so the first different seed is
            // accepted without waiting for a different order.
            if (unlocked == 1 || settings.order != old) return;
        }
        c = mix32(c + k) % 999999u + 1u;
    }
    settings = before;
    // This fallback cannot equal the old seed: 5 gives 6, and 999999 wraps to 1.
    setSeed(settings, before.seed % 999999u + 1u);
}

}  // namespace tl
