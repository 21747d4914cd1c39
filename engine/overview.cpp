#include <algorithm>
#include <cmath>

#include "engine/source.h"

namespace tl {

void buildOverview(const std::vector<StereoFrame>& frames, Overview& overview) {
    const std::uint64_t n = frames.size();
    Overview buckets;
    for (std::uint64_t i = 0; i < overviewBuckets; ++i) {
        const std::uint64_t first = n * i / overviewBuckets;
        const std::uint64_t end = std::max(n * (i + 1) / overviewBuckets, first + 1);
        StereoFrame peak{0.0f, 0.0f};
        for (std::uint64_t f = first; f < end && f < n; ++f) {
            peak.left = std::max(peak.left, std::fabs(frames[f].left));
            peak.right = std::max(peak.right, std::fabs(frames[f].right));
        }
        buckets[i] = peak;
    }
    overview = buckets;
}

}  // namespace tl
