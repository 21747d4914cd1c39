#include "engine/source.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/worker_pool.h"

namespace tl {
namespace {

constexpr std::size_t onsetBlock = 240;
// The analysis runs in pieces of whole onset blocks on the worker pool; every result is the same as
// from one pass over all the frames, as the peak is a maximum and every block stands alone.
constexpr std::size_t pieceFrames = 100 * onsetBlock;
constexpr int maxPieces = static_cast<int>((maxSourceFrames + pieceFrames - 1) / pieceFrames);

struct Range {
    std::size_t from;
    std::size_t to;
};

// The peak of both channels, or a negative value when a sample is not finite.
float findPeak(const StereoFrame* frames, std::size_t count) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const StereoFrame& f = frames[i];
        if (!std::isfinite(f.left) || !std::isfinite(f.right)) return -1.0f;
        peak = std::max(peak, std::max(std::fabs(f.left), std::fabs(f.right)));
    }
    return peak;
}

void scale(StereoFrame* frames, std::size_t count, float gain) {
    for (std::size_t i = 0; i < count; ++i) {
        frames[i].left *= gain;
        frames[i].right *= gain;
    }
}

// The loudest frame of the block that starts at `start`, or -1 when it stays below the threshold.
std::int32_t onsetIn(const std::vector<StereoFrame>& frames, std::size_t start, float threshold) {
    const std::size_t end = std::min(start + onsetBlock, frames.size());
    std::size_t loudest = start;
    float loudestValue = -1.0f;
    for (std::size_t f = start; f < end; ++f) {
        const float v = std::max(std::fabs(frames[f].left), std::fabs(frames[f].right));
        if (v > loudestValue) {
            loudestValue = v;
            loudest = f;
        }
    }
    return loudestValue >= threshold ? static_cast<std::int32_t>(loudest) : -1;
}

struct Analysis {
    std::vector<StereoFrame>& frames;
    std::array<float, maxPieces> peaks{};
    bool scaling = false;
    float gain = 1.0f;
    float threshold = 0.0f;
    std::vector<std::int32_t> blockOnsets{};  // per block, as onsetIn answers

    int pieces() const { return static_cast<int>((frames.size() + pieceFrames - 1) / pieceFrames); }
    Range range(int piece) const {
        const std::size_t from = static_cast<std::size_t>(piece) * pieceFrames;
        return {from, std::min(from + pieceFrames, frames.size())};
    }

    void findPeaks(int piece) {
        const Range r = range(piece);
        peaks[static_cast<std::size_t>(piece)] = findPeak(frames.data() + r.from, r.to - r.from);
    }
    float peak() const {
        float peak = 0.0f;
        for (int piece = 0; piece < pieces(); ++piece) {
            const float p = peaks[static_cast<std::size_t>(piece)];
            if (p < 0.0f) return p;
            peak = std::max(peak, p);
        }
        return peak;
    }

    void scaleAndFindOnsets(int piece) {
        const Range r = range(piece);
        if (scaling) scale(frames.data() + r.from, r.to - r.from, gain);
        for (std::size_t start = r.from; start < r.to; start += onsetBlock)
            blockOnsets[start / onsetBlock] = onsetIn(frames, start, threshold);
    }
};

void collectOnsets(Source& source, const std::vector<std::int32_t>& blockOnsets) {
    source.onsets.clear();
    for (const std::int32_t onset : blockOnsets)
        if (onset >= 0) source.onsets.push_back(onset);
    // A source that is loud in most blocks has no distinct onsets.
    if (static_cast<double>(source.onsets.size() * onsetBlock) >=
        0.45 * static_cast<double>(source.frames.size()))
        source.onsets.clear();
}

}  // namespace

bool analyseSource(Source& source) {
    const std::size_t n = source.frames.size();
    if (n < minSourceFrames || n > maxSourceFrames) return false;
    Analysis analysis{source.frames};
    auto findPeaks = [&](int piece) { analysis.findPeaks(piece); };
    runInParallel(analysis.pieces(), findPeaks);
    const float peak = analysis.peak();
    if (peak < 0.0f || static_cast<double>(peak) < 1e-7) return false;
    if (static_cast<double>(peak) > 1.000001) {
        analysis.scaling = true;
        analysis.gain = 1.0f / peak;
    }
    analysis.threshold = std::min(peak, 1.0f) * 0.008f;
    analysis.blockOnsets.resize((n + onsetBlock - 1) / onsetBlock);
    auto scaleAndFindOnsets = [&](int piece) { analysis.scaleAndFindOnsets(piece); };
    runInParallel(analysis.pieces(), scaleAndFindOnsets);
    buildOverview(source.frames, source.overview);
    collectOnsets(source, analysis.blockOnsets);
    return true;
}

const SourceRef& builtInSource() {
    static const SourceRef source = makeGlassMallet();
    return source;
}

}  // namespace tl
