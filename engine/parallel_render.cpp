// renderTexture spread over the shared worker pool, with the same result as the plain render: every
// frame sees the same operations in the same order, only on another thread.
#include <algorithm>
#include <memory>
#include <new>

#include "engine/effects.h"
#include "engine/render_steps.h"
#include "engine/worker_pool.h"

namespace tl {
namespace {

constexpr std::int64_t piecesFrames = 1 << 15;  // frames per piece of the delay and the scaling
constexpr int overviewPieces = 48;

int pieceCount(std::size_t frames) {
    return static_cast<int>((static_cast<std::int64_t>(frames) + piecesFrames - 1) / piecesFrames);
}

struct FrameRange {
    std::int64_t first;
    std::int64_t end;
};

FrameRange piece(int index, std::size_t frames) {
    const std::int64_t first = index * piecesFrames;
    return {first, std::min(first + piecesFrames, static_cast<std::int64_t>(frames))};
}

// The first writes to a fresh block are slow page faults, and a vector clears its elements in one go,
// so a helper clears the loop's frames while the calling thread runs the reverb and DC removal.
struct FrameClearing {
    Loop& loop;
    std::size_t frames;
    bool failed = false;

    void operator()(int) {
        try {
            loop.frames.assign(frames, StereoFrame{0.0f, 0.0f});
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }
};

struct DelayPieces {
    std::span<const StereoFrame> dry;
    std::span<StereoFrame> out;
    float delay;
    double framesPerBeat;

    void operator()(int index) {
        const FrameRange range = piece(index, dry.size());
        writeDelayed(dry, out, delay, framesPerBeat, range.first, range.end);
    }
};

struct ScalePieces {
    const StereoFrame* in;
    StereoFrame* out;
    std::size_t frames;
    double gain;

    void operator()(int index) {
        const FrameRange range = piece(index, frames);
        scaleFrames(in + range.first, out + range.first, static_cast<std::size_t>(range.end - range.first),
                    gain);
    }
};

struct OverviewPieces {
    std::span<const StereoFrame> frames;
    Overview& buckets;

    void operator()(int index) {
        buildOverviewBuckets(frames, buckets, overviewBuckets * index / overviewPieces,
                             overviewBuckets * (index + 1) / overviewPieces);
    }
};

}  // namespace

LoopRef renderTextureInParallel(const Settings& settings, const SourceRef& source, std::uint64_t generation,
                                const std::atomic<std::uint64_t>* liveGeneration) {
    const GrainPlan plan = planGrains(settings);
    const auto frames = static_cast<std::size_t>(plan.loopFrames);
    const std::shared_ptr<Loop> loop = startLoop(settings, source, generation);

    std::unique_ptr<StereoFrame[]> grains(new StereoFrame[frames]);
    std::span<StereoFrame> work(grains.get(), frames);
    if (!renderGrainsUncleared(plan, settings, *source, work, generation, liveGeneration)) return nullptr;

    FrameClearing clearing{*loop, frames};
    PoolGroup clearingGroup(1, pieceTask<FrameClearing>(), &clearing);

    // The delay reads the grains as they are and writes a second block, so its pieces are independent.
    std::unique_ptr<StereoFrame[]> delayed;
    const float delay = settings.dials[static_cast<std::size_t>(Dial::Delay)];
    if (isAudible(delay)) {
        delayed.reset(new StereoFrame[frames]);
        DelayPieces delayPieces{work, {delayed.get(), frames}, delay, plan.beat};
        runInParallel(pieceCount(frames), delayPieces);
        grains.reset();
        work = {delayed.get(), frames};
    }
    const float reverb = settings.dials[static_cast<std::size_t>(Dial::Reverb)];
    if (isAudible(reverb)) applyReverb(work, reverb);
    const double gain = normalisingGain(removeDc(work));

    clearingGroup.join();
    if (clearing.failed) throw std::bad_alloc();
    ScalePieces scalePieces{work.data(), loop->frames.data(), frames, gain};
    runInParallel(pieceCount(frames), scalePieces);
    grains.reset();
    delayed.reset();

    Overview overview;
    OverviewPieces pieces{loop->frames, overview};
    runInParallel(overviewPieces, pieces);
    loop->overview = overview;
    return loop;
}

}  // namespace tl
