/*
 * Reduces a loop's frames to the absolute peak of each channel per bucket; the pool tasks fill
 * disjoint bucket ranges of one shared result, so they need no lock.
 */
#include <algorithm>
#include <cmath>

#include "engine/source.h"
#include "engine/worker_pool.h"

namespace tl {

void buildOverviewBuckets(std::span<const StereoFrame> frames, Overview& buckets, int first, int end) {
    const std::uint64_t n = frames.size();
    for (std::uint64_t i = static_cast<std::uint64_t>(first); i < static_cast<std::uint64_t>(end); ++i) {
        const std::uint64_t from = n * i / overviewBuckets;
        // With fewer frames than buckets a range can be empty, so it takes at least one frame: at
        // half as many, buckets 0 and 1 both read frame 0.
        const std::uint64_t to = std::max(n * (i + 1) / overviewBuckets, from + 1);
        StereoFrame peak{0.0f, 0.0f};
        // The check against n matters for an empty loop, whose peaks stay zero.
        for (std::uint64_t f = from; f < to && f < n; ++f) {
            peak.left = std::max(peak.left, std::fabs(frames[f].left));
            peak.right = std::max(peak.right, std::fabs(frames[f].right));
        }
        buckets[i] = peak;
    }
}

// In pieces of buckets on the worker pool, each bucket as on its own.
void buildOverview(const std::vector<StereoFrame>& frames, Overview& overview) {
    constexpr int pieces = 48;
    Overview buckets;
    auto piece = [&](int index) {
        buildOverviewBuckets(frames, buckets, overviewBuckets * index / pieces,
                             overviewBuckets * (index + 1) / pieces);
    };
    runInParallel(pieces, piece);
    overview = buckets;
}

}  // namespace tl
