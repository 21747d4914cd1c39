#include "engine/source.h"

#include <algorithm>
#include <cmath>

namespace tl {
namespace {

constexpr std::size_t onsetBlock = 240;

// The peak of both channels, or a negative value when a sample is not finite.
float findPeak(const std::vector<StereoFrame>& frames) {
    float peak = 0.0f;
    for (const StereoFrame& f : frames) {
        if (!std::isfinite(f.left) || !std::isfinite(f.right)) return -1.0f;
        peak = std::max(peak, std::max(std::fabs(f.left), std::fabs(f.right)));
    }
    return peak;
}

void scale(std::vector<StereoFrame>& frames, float gain) {
    for (StereoFrame& f : frames) {
        f.left *= gain;
        f.right *= gain;
    }
}

void findOnsets(Source& source, float threshold) {
    source.onsets.clear();
    const std::vector<StereoFrame>& frames = source.frames;
    const std::size_t n = frames.size();
    for (std::size_t start = 0; start < n; start += onsetBlock) {
        const std::size_t end = std::min(start + onsetBlock, n);
        std::size_t loudest = start;
        float loudestValue = -1.0f;
        for (std::size_t f = start; f < end; ++f) {
            const float v = std::max(std::fabs(frames[f].left), std::fabs(frames[f].right));
            if (v > loudestValue) {
                loudestValue = v;
                loudest = f;
            }
        }
        if (loudestValue >= threshold) source.onsets.push_back(static_cast<std::int32_t>(loudest));
    }
    // A source that is loud in most blocks has no distinct onsets.
    if (static_cast<double>(source.onsets.size() * onsetBlock) >= 0.45 * static_cast<double>(n))
        source.onsets.clear();
}

}  // namespace

bool analyseSource(Source& source) {
    const std::size_t n = source.frames.size();
    if (n < minSourceFrames || n > maxSourceFrames) return false;
    const float peak = findPeak(source.frames);
    if (peak < 0.0f || static_cast<double>(peak) < 1e-7) return false;
    if (static_cast<double>(peak) > 1.000001) scale(source.frames, 1.0f / peak);
    buildOverview(source.frames, source.overview);
    findOnsets(source, std::min(peak, 1.0f) * 0.008f);
    return true;
}

const SourceRef& builtInSource() {
    static const SourceRef source = makeGlassMallet();
    return source;
}

}  // namespace tl
