#include <algorithm>
#include <cmath>

#include "engine/source.h"

namespace tl {

void buildOverviewBuckets(std::span<const StereoFrame> frames, Overview& buckets, int first, int end) {
    const std::uint64_t n = frames.size();
    for (std::uint64_t i = static_cast<std::uint64_t>(first); i < static_cast<std::uint64_t>(end); ++i) {
        const std::uint64_t from = n * i / overviewBuckets;
        const std::uint64_t to = std::max(n * (i + 1) / overviewBuckets, from + 1);
        StereoFrame peak{0.0f, 0.0f};
        for (std::uint64_t f = from; f < to && f < n; ++f) {
            peak.left = std::max(peak.left, std::fabs(frames[f].left));
            peak.right = std::max(peak.right, std::fabs(frames[f].right));
        }
        buckets[i] = peak;
    }
}

void buildOverview(const std::vector<StereoFrame>& frames, Overview& overview) {
    Overview buckets;
    buildOverviewBuckets(frames, buckets, 0, overviewBuckets);
    overview = buckets;
}

}  // namespace tl
