// renderTexture spread over the shared worker pool, with the same result as the plain render: every
// frame sees the same operations in the same order, only on another thread.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/effects.h"
#include "engine/render_steps.h"
#include "engine/worker_pool.h"

namespace tl {
namespace {

constexpr std::int64_t piecesFrames = 1 << 15;  // frames per piece of the delay and the scaling
constexpr int overviewPieces = 48;
constexpr std::int64_t longestLoopFrames = 4608000;  // 16 bars at 40 BPM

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

// How many frames of a block are final, for a thread that follows another through it.
struct Progress {
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> abandoned{false};
    std::mutex lock;
    std::condition_variable changed;

    void advance(std::int64_t frames) {
        {
            const std::lock_guard guard(lock);
            done.store(frames, std::memory_order_release);
        }
        changed.notify_all();
    }
    void abandon() {
        {
            const std::lock_guard guard(lock);
            abandoned.store(true);
        }
        changed.notify_all();
    }
    // False when abandoned first.
    bool await(std::int64_t frames) {
        if (spinUntil([&] { return done.load(std::memory_order_acquire) >= frames || abandoned.load(); }) &&
            done.load(std::memory_order_acquire) >= frames)
            return true;
        std::unique_lock guard(lock);
        changed.wait(guard,
                     [&] { return done.load(std::memory_order_acquire) >= frames || abandoned.load(); });
        return done.load(std::memory_order_acquire) >= frames;
    }
};

// The first writes to a fresh block are slow page faults, and a vector clears its elements itself, so
// a helper clears the loop's frames while the other threads render. The caller reserves them, so that
// all of a render's blocks come from its own thread's heap; the helper grows the vector in steps
// within that allocation, so that an abandoned render need not wait for the whole block.
struct FrameClearing {
    static constexpr std::size_t stepFrames = 1 << 16;

    std::vector<StereoFrame>& target;
    std::size_t frames;
    Progress cleared;

    void operator()(int) {
        while (target.size() < frames && !cleared.abandoned.load(std::memory_order_relaxed)) {
            target.resize(std::min(target.size() + stepFrames, frames), StereoFrame{0.0f, 0.0f});
            cleared.advance(static_cast<std::int64_t>(target.size()));
        }
    }
};

constexpr int maxPieces = static_cast<int>((longestLoopFrames + piecesFrames - 1) / piecesFrames);

// The bars and the delay in one group, in the order the reverb needs them: first the bars that the
// pre-roll at the loop's end reads, then the others from the start; after all the bars, the delay's
// pieces in the order the reverb reads them, each waiting for the bars its echoes come from. Every bar
// is handed out before any delay piece, so a waiting piece only waits for bars that are running.
struct Pipeline {
    const GrainPlan& plan;
    const Settings& settings;
    const Source& source;
    std::span<StereoFrame> grains;
    std::span<StereoFrame> delayed;  // empty without a delay
    float delay;
    std::uint64_t generation;
    const std::atomic<std::uint64_t>* liveGeneration;
    int bars = 0;
    int pieces = 0;
    std::int64_t reach = 0;  // how far back a delay piece reads
    std::array<int, maxBars> barOrder{};
    std::array<int, maxPieces> pieceOrder{};
    std::array<std::atomic<bool>, maxBars> barDone{};  // rendered, or skipped after a cancellation
    std::array<std::atomic<bool>, maxPieces> pieceDone{};
    std::atomic<bool> stopped{false};
    std::mutex doneLock;
    std::condition_variable doneChanged;

    Pipeline(const GrainPlan& grainPlan, const Settings& s, const Source& src,
             std::span<StereoFrame> grainFrames, std::span<StereoFrame> delayFrames, float delayDial,
             std::uint64_t g, const std::atomic<std::uint64_t>* live)
        : plan(grainPlan),
          settings(s),
          source(src),
          grains(grainFrames),
          delayed(delayFrames),
          delay(delayDial),
          generation(g),
          liveGeneration(live),
          bars(s.barCount),
          pieces(pieceCount(grainFrames.size())) {
        const std::int64_t n = plan.loopFrames;
        if (!delayed.empty())
            for (int t = 1; t <= 5; ++t) reach = std::max(reach, std::lround(plan.beat * 0.75 * t) % n);
        // The last two bars, then the others from the first.
        int next = 0;
        for (int bar = bars - 1; bar >= std::max(bars - 2, 0); --bar)
            barOrder[static_cast<std::size_t>(next++)] = bar;
        for (int bar = 0; next < bars; ++bar) barOrder[static_cast<std::size_t>(next++)] = bar;
        const int tail = pieceAt(n - std::min<std::int64_t>(n, 144000));
        next = 0;
        for (int k = tail; k < pieces; ++k) pieceOrder[static_cast<std::size_t>(next++)] = k;
        for (int k = 0; k < tail; ++k) pieceOrder[static_cast<std::size_t>(next++)] = k;
    }

    std::span<StereoFrame> result() const { return delayed.empty() ? grains : delayed; }
    static int pieceAt(std::int64_t frame) { return static_cast<int>(frame / piecesFrames); }

    bool cancelled() const {
        return liveGeneration != nullptr && liveGeneration->load(std::memory_order_acquire) != generation;
    }

    void operator()(int task) {
        if (task < bars)
            renderOne(barOrder[static_cast<std::size_t>(task)]);
        else
            delayOne(pieceOrder[static_cast<std::size_t>(task - bars)]);
    }

    void renderOne(int bar) {
        if (!stopped.load(std::memory_order_relaxed) && cancelled()) stopped.store(true);
        if (!stopped.load(std::memory_order_relaxed)) {
            const BarLayout layout = barLayout(plan, settings, source, bar);
            std::fill(grains.begin() + layout.outStart, grains.begin() + layout.outEnd,
                      StereoFrame{0.0f, 0.0f});
            renderBar(plan, settings, source, bar, grains);
        }
        finish(barDone[static_cast<std::size_t>(bar)]);
    }

    // Waits for the bars that write frames [first, end).
    void awaitBars(std::int64_t first, std::int64_t end) {
        for (int bar = 0; bar < bars; ++bar) {
            const BarLayout layout = barLayout(plan, settings, source, bar);
            if (layout.outStart < end && first < layout.outEnd) await(barDone[static_cast<std::size_t>(bar)]);
        }
    }

    void delayOne(int k) {
        const FrameRange range = piece(k, grains.size());
        const std::int64_t n = plan.loopFrames;
        awaitBars(std::max<std::int64_t>(range.first - reach, 0), range.end);
        if (range.first - reach < 0) awaitBars(range.first - reach + n, n);
        if (!delayed.empty() && !stopped.load())
            writeDelayed(grains, delayed, delay, plan.beat, range.first, range.end);
        finish(pieceDone[static_cast<std::size_t>(k)]);
    }

    // A lock and a condition rather than waits on the flags themselves, which not every standard
    // library this builds with implements reliably.
    void finish(std::atomic<bool>& done) {
        {
            const std::lock_guard guard(doneLock);
            done.store(true, std::memory_order_release);
        }
        doneChanged.notify_all();
    }
    void await(const std::atomic<bool>& done) {
        if (spinUntil([&done] { return done.load(std::memory_order_acquire); })) return;
        std::unique_lock guard(doneLock);
        doneChanged.wait(guard, [&done] { return done.load(std::memory_order_acquire); });
    }
};

// The reverb's wait on the calling thread for the delay's pieces; it tells the DC removal how far the
// reverb has come.
struct ReverbFeed {
    Pipeline& pipeline;
    Progress& reverbed;

    bool ready(std::int64_t first, std::int64_t end, bool writing) {
        if (writing) reverbed.advance(first);
        for (int k = Pipeline::pieceAt(first); k <= Pipeline::pieceAt(end - 1); ++k)
            pipeline.await(pipeline.pieceDone[static_cast<std::size_t>(k)]);
        return !pipeline.stopped.load();
    }
    static bool call(void* feed, std::int64_t first, std::int64_t end, bool writing) {
        return static_cast<ReverbFeed*>(feed)->ready(first, end, writing);
    }
};

// DC removal needs the state at frame 0, which comes from the loop's end, which the reverb finishes
// last. So a helper runs it right behind the reverb from a guessed state (at rest), into the loop's
// frames once they are cleared. The filter forgets its state: the guessed run soon equals the true one
// bit for bit, and from the first frame where both states are equal they stay equal. Afterwards the
// caller runs the true filter from frame 0 only until it meets the guessed run.
struct DcFollower {
    const StereoFrame* in;
    StereoFrame* out;
    std::size_t frames;
    Progress& reverbed;
    Progress& cleared;
    int pieces;
    std::array<float, maxPieces> peaks{};
    int filtered = 0;  // pieces done

    void operator()(int) {
        DcState guess;
        for (int k = 0; k < pieces; ++k) {
            const FrameRange range = piece(k, frames);
            if (!reverbed.await(range.end) || !cleared.await(range.end)) return;
            peaks[static_cast<std::size_t>(k)] =
                filterDc(in + range.first, out + range.first, range.end - range.first, guess);
            filtered = k + 1;
        }
    }

    // The true filter from frame 0 until it meets the guessed run; answers the peak of the result.
    float correct() {
        const auto n = static_cast<std::int64_t>(frames);
        const std::span<const StereoFrame> input(in, frames);
        DcState truth = dcPreRoll(input);
        if (filtered < pieces) return filterDc(in, out, n, truth);  // no guessed run to meet
        std::int64_t met = n;
        for (std::int64_t i = 0; i < n; ++i) {
            truth.step(in[i]);
            if (std::bit_cast<std::uint32_t>(truth.left) == std::bit_cast<std::uint32_t>(out[i].left) &&
                std::bit_cast<std::uint32_t>(truth.right) == std::bit_cast<std::uint32_t>(out[i].right)) {
                met = i;
                break;
            }
            out[i] = {truth.left, truth.right};
        }
        // Pieces up to the meeting point hold corrected frames: their peaks are taken again.
        float peak = 0.0f;
        const int lastCorrected = met < n ? Pipeline::pieceAt(met) : pieces - 1;
        for (int k = 0; k < pieces; ++k) {
            if (k > lastCorrected) {
                peak = std::max(peak, peaks[static_cast<std::size_t>(k)]);
                continue;
            }
            const FrameRange range = piece(k, frames);
            for (std::int64_t i = range.first; i < range.end; ++i)
                peak = std::max({peak, std::fabs(out[i].left), std::fabs(out[i].right)});
        }
        return peak;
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

    // Bars, delay and reverb overlap: the reverb starts on the loop's end and start while later bars
    // are still being rendered. The delay reads the grains and writes a second block, so its pieces
    // are independent.
    // Keeps the helpers running until the groups are done, whoever else lets the pool go meanwhile.
    const PoolLease lease;
    const float delay = settings.dials[static_cast<std::size_t>(Dial::Delay)];
    const PoolScratch grainsBlock(frames * sizeof(StereoFrame));
    const PoolScratch delayedBlock(isAudible(delay) ? frames * sizeof(StereoFrame) : 0);
    auto* const grains = static_cast<StereoFrame*>(grainsBlock.data());
    auto* const delayed = isAudible(delay) ? static_cast<StereoFrame*>(delayedBlock.data()) : nullptr;
    loop->frames.reserve(frames);
    StereoFrame* const out = loop->frames.data();
    FrameClearing clearing{loop->frames, frames, {}};
    PoolGroup clearingGroup(1, pieceTask<FrameClearing>(), &clearing);
    Pipeline pipeline(plan, settings, *source, {grains, frames}, {delayed, delayed != nullptr ? frames : 0},
                      delay, generation, liveGeneration);
    // No more helpers than bars: the delay's pieces are taken by those that finished a bar, rather than
    // by more threads that would only wait for the bars.
    PoolGroup group(pipeline.bars + pipeline.pieces, pieceTask<Pipeline>(), &pipeline, pipeline.bars);
    const std::span<StereoFrame> work = pipeline.result();
    Progress reverbed;
    DcFollower follower{work.data(), out, frames, reverbed, clearing.cleared, pipeline.pieces, {}, 0};
    PoolGroup followerGroup(1, pieceTask<DcFollower>(), &follower);
    // The caller renders the first bar the reverb needs, then follows the helpers with the reverb.
    if (group.shared())
        group.runOne();
    else
        group.join();
    ReverbFeed feed{pipeline, reverbed};
    const float reverb = settings.dials[static_cast<std::size_t>(Dial::Reverb)];
    const auto n = static_cast<std::int64_t>(frames);
    const bool complete = isAudible(reverb) ? applyReverb(work, reverb, ReverbFeed::call, &feed)
                                            : ReverbFeed::call(&feed, 0, n, false);
    group.join();
    if (!complete || pipeline.stopped.load() || pipeline.cancelled()) {
        reverbed.abandon();
        clearing.cleared.abandon();
        return nullptr;
    }
    reverbed.advance(n);
    clearingGroup.join();
    followerGroup.join();
    const double gain = normalisingGain(follower.correct());

    ScalePieces scalePieces{out, out, frames, gain};
    runInParallel(pieceCount(frames), scalePieces);

    Overview overview;
    OverviewPieces pieces{loop->frames, overview};
    runInParallel(overviewPieces, pieces);
    loop->overview = overview;
    return loop;
}

}  // namespace tl
