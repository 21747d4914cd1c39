// renderTexture spread over the shared worker pool, with the same result as the plain render: every
// frame sees the same operations in the same order, only on another thread.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/effects.h"
#include "engine/render_steps.h"
#include "engine/worker_pool.h"

namespace tl {
namespace {

constexpr std::int64_t piecesFrames = 1 << 15;       // frames per piece of the delay and the DC removal
constexpr int scalingPieces = 48;                    // each a whole number of overview buckets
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

// How many frames of a block are final, for a thread that follows another through it. The thread
// ahead advances it often, so it only wakes a follower that is blocked on frames now final.
struct Progress {
    static constexpr std::int64_t nobody = std::numeric_limits<std::int64_t>::max();

    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> awaited{nobody};  // what a blocked follower waits for
    std::atomic<bool> abandoned{false};
    std::mutex lock;
    std::condition_variable changed;

    void advance(std::int64_t frames) {
        done.store(frames);
        if (frames >= awaited.load()) wake();
    }
    void abandon() {
        abandoned.store(true);
        wake();
    }
    // False when abandoned first.
    bool await(std::int64_t frames) {
        const auto ready = [&] { return done.load() >= frames || abandoned.load(); };
        if (!spinUntil(ready)) {
            std::unique_lock guard(lock);
            // Published before the check, so that an advance past `frames` either is seen by the
            // check or sees the request and wakes this thread.
            awaited.store(frames);
            changed.wait(guard, ready);
            awaited.store(nobody);
        }
        return done.load() >= frames;
    }

  private:
    void wake() {
        { const std::lock_guard guard(lock); }
        changed.notify_all();
    }
};

// The first writes to a fresh block are slow page faults, and a vector clears its elements itself, so
// a helper clears the loop's frames while the other threads render, unless they were left over from a
// loop as long. The caller reserves them, so that all of a render's blocks come from its own thread's
// heap; the helper grows the vector in steps within that allocation, so that an abandoned render need
// not wait for the whole block.
struct FrameClearing {
    static constexpr std::size_t stepFrames = 1 << 16;

    std::vector<StereoFrame>& target;
    std::size_t frames;
    Progress cleared;

    FrameClearing(std::vector<StereoFrame>& loopFrames, std::size_t count)
        : target(loopFrames), frames(count) {
        cleared.done.store(static_cast<std::int64_t>(target.size()));
    }
    bool needed() const { return target.size() < frames; }

    void operator()(int) {
        while (target.size() < frames && !cleared.abandoned.load(std::memory_order_relaxed)) {
            target.resize(std::min(target.size() + stepFrames, frames), StereoFrame{0.0f, 0.0f});
            cleared.advance(static_cast<std::int64_t>(target.size()));
        }
    }
};

constexpr int maxPieces = static_cast<int>((longestLoopFrames + piecesFrames - 1) / piecesFrames);

// The bars and the delay, in the order the reverb needs them: first the bars that the pre-roll at the
// loop's end reads, then the others from the start; after all the bars, the delay's pieces in the order
// the reverb reads them, each waiting for the bars its echoes come from. The caller renders the first
// bar itself and the helpers take the rest as one group, so every bar is handed out before any delay
// piece and a waiting piece only waits for bars that are running.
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

    // The bar the caller renders, before the group's tasks.
    int callersBar() const { return barOrder[0]; }
    int groupTasks() const { return bars - 1 + pieces; }

    void operator()(int groupTask) {
        const int task = groupTask + 1;
        if (task < bars)
            renderOne(barOrder[static_cast<std::size_t>(task)]);
        else
            delayOne(pieceOrder[static_cast<std::size_t>(task - bars)]);
    }

    void renderOne(int bar) {
        probeBeforeBar(generation);
        if (!stopped.load(std::memory_order_relaxed) && cancelled()) stopped.store(true);
        if (!stopped.load(std::memory_order_relaxed)) {
            const BarLayout layout = barLayout(plan, settings, source, bar);
            std::fill(grains.begin() + layout.outStart, grains.begin() + layout.outEnd,
                      StereoFrame{0.0f, 0.0f});
            renderBar(plan, settings, source, bar, grains);
            probeBarRendered(generation);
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

// Normalisation and the overview in one pass: each piece scales the frames of its buckets, then takes
// their peaks while they are still in the cache. Every loop has more frames than buckets (one bar at
// 300 BPM is 38 400), so the buckets' ranges split it exactly.
struct ScalingPieces {
    std::span<StereoFrame> frames;
    double gain;
    Overview& buckets;

    void operator()(int index) {
        const int first = overviewBuckets * index / scalingPieces;
        const int end = overviewBuckets * (index + 1) / scalingPieces;
        const std::size_t n = frames.size();
        const std::size_t from = n * static_cast<std::size_t>(first) / overviewBuckets;
        const std::size_t to = n * static_cast<std::size_t>(end) / overviewBuckets;
        scaleFrames(frames.data() + from, frames.data() + from, to - from, gain);
        buildOverviewBuckets(frames, buckets, first, end);
    }
};
static_assert(overviewBuckets % scalingPieces == 0);

}  // namespace

LoopRef renderTextureInParallel(const Settings& settings, const SourceRef& source, std::uint64_t generation,
                                const std::atomic<std::uint64_t>* liveGeneration) {
    const GrainPlan plan = planGrains(settings);
    const auto frames = static_cast<std::size_t>(plan.loopFrames);
    const std::shared_ptr<Loop> loop = startLoop(settings, source, generation, frames);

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
    if (loop->frames.capacity() < frames) {
        loop->frames.reserve(frames);
        adviseLargePages(loop->frames.data(), frames * sizeof(StereoFrame));
    }
    StereoFrame* const out = loop->frames.data();
    FrameClearing clearing(loop->frames, frames);
    // Queued first when there is clearing to do: the fault-in of a fresh block is the longest single task.
    PoolGroup clearingGroup(clearing.needed() ? 1 : 0, pieceTask<FrameClearing>(), &clearing);
    Pipeline pipeline(plan, settings, *source, {grains, frames}, {delayed, delayed != nullptr ? frames : 0},
                      delay, generation, liveGeneration);
    // No more helpers than the bars they render: the delay's pieces are taken by those that finished a
    // bar, rather than by more threads that would only wait for the bars.
    PoolGroup group(pipeline.groupTasks(), pieceTask<Pipeline>(), &pipeline, std::max(pipeline.bars - 1, 1));
    // The caller renders the first bar the reverb needs, then follows the helpers with the reverb.
    pipeline.renderOne(pipeline.callersBar());
    if (!group.shared()) group.join();
    // Queued only now, so that every bar found a helper before this group takes one.
    const std::span<StereoFrame> work = pipeline.result();
    Progress reverbed;
    DcFollower follower{work.data(), out, frames, reverbed, clearing.cleared, pipeline.pieces, {}, 0};
    PoolGroup followerGroup(1, pieceTask<DcFollower>(), &follower);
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

    Overview overview;
    ScalingPieces scaling{loop->frames, gain, overview};
    runInParallel(scalingPieces, scaling);
    loop->overview = overview;
    return loop;
}

}  // namespace tl
