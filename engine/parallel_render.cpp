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
constexpr int maxBarParts = 4;

// Parts per bar, so that the bars' parts keep every thread busy; a part does a little more than its
// share (the filters of the grains that reach into it), so a bar is split only for threads to run it.
int barPartsFor(int bars) {
    const int threads = poolHasHelpers() ? poolHelperLimit() + 1 : 1;
    return std::clamp(threads / bars, 1, maxBarParts);
}

// The bars, in parts when there are threads for them, and the delay, in the order the reverb needs
// them. The reverb reads the delay's pieces from its pre-roll at the loop's end on, and each piece
// waits for the bar parts its echoes come from, so the parts are handed out in the order of the first
// piece that waits for them, and the pieces after all parts. The caller renders the first part itself
// and the helpers take the rest as one group, so a waiting piece only waits for parts that are running.
// The parts of a bar never wait for each other: each runs the filters that reach into it itself.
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
    int parts = 1;  // per bar
    int pieces = 0;
    std::int64_t reach = 0;  // how far back a delay piece reads
    std::array<BarLayout, maxBars> layouts{};
    std::array<int, maxBars * maxBarParts> partOrder{};  // bar * maxBarParts + part
    std::array<int, maxPieces> pieceOrder{};
    std::array<std::atomic<bool>, maxBars * maxBarParts>
        partDone{};  // rendered, or skipped after a cancellation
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
          parts(barPartsFor(s.barCount)),
          pieces(pieceCount(grainFrames.size())) {
        const std::int64_t n = plan.loopFrames;
        if (!delayed.empty())
            for (int t = 1; t <= 5; ++t) reach = std::max(reach, std::lround(plan.beat * 0.75 * t) % n);
        for (int bar = 0; bar < bars; ++bar)
            layouts[static_cast<std::size_t>(bar)] = barLayout(plan, settings, source, bar);
        const int tail = pieceAt(n - std::min<std::int64_t>(n, 144000));
        int next = 0;
        for (int k = tail; k < pieces; ++k) pieceOrder[static_cast<std::size_t>(next++)] = k;
        for (int k = 0; k < tail; ++k) pieceOrder[static_cast<std::size_t>(next++)] = k;
        std::array<bool, maxBars * maxBarParts> placed{};
        next = 0;
        for (int k = 0; k < pieces; ++k)
            forEachPartBehind(pieceOrder[static_cast<std::size_t>(k)], [&](int key) {
                if (!placed[static_cast<std::size_t>(key)]) partOrder[static_cast<std::size_t>(next++)] = key;
                placed[static_cast<std::size_t>(key)] = true;
            });
    }

    std::span<StereoFrame> result() const { return delayed.empty() ? grains : delayed; }
    static int pieceAt(std::int64_t frame) { return static_cast<int>(frame / piecesFrames); }

    bool cancelled() const {
        return liveGeneration != nullptr && liveGeneration->load(std::memory_order_acquire) != generation;
    }

    int partTasks() const { return bars * parts; }
    // The caller renders the first part before the group's tasks.
    int groupTasks() const { return partTasks() - 1 + pieces; }

    void operator()(int groupTask) {
        const int task = groupTask + 1;
        if (task < partTasks())
            renderPart(task);
        else
            delayOne(pieceOrder[static_cast<std::size_t>(task - partTasks())]);
    }

    void renderPart(int task) {
        const int key = partOrder[static_cast<std::size_t>(task)];
        const int bar = key / maxBarParts;
        const int part = key % maxBarParts;
        probeBeforeBar(generation);
        if (!stopped.load(std::memory_order_relaxed) && cancelled()) stopped.store(true);
        if (!stopped.load(std::memory_order_relaxed)) {
            const BarLayout& layout = layouts[static_cast<std::size_t>(bar)];
            const std::int64_t first = barPartStart(layout, part, parts);
            const std::int64_t end = barPartStart(layout, part + 1, parts);
            std::fill(grains.begin() + first, grains.begin() + end, StereoFrame{0.0f, 0.0f});
            renderBarPart(plan, settings, source, bar, grains, first, end);
            probeBarRendered(generation);
        }
        finish(partDone[static_cast<std::size_t>(key)]);
    }

    // Calls visit(key) for the bar parts that write frames [first, end).
    template <typename Visit>
    void forEachPartIn(std::int64_t first, std::int64_t end, Visit visit) const {
        for (int bar = 0; bar < bars; ++bar) {
            const BarLayout& layout = layouts[static_cast<std::size_t>(bar)];
            for (int part = 0; part < parts; ++part)
                if (barPartStart(layout, part, parts) < end && first < barPartStart(layout, part + 1, parts))
                    visit(bar * maxBarParts + part);
        }
    }

    // The same for the parts that delay piece k reads: its own frames and its echoes' sources.
    template <typename Visit>
    void forEachPartBehind(int k, Visit visit) const {
        const FrameRange range = piece(k, grains.size());
        const std::int64_t n = plan.loopFrames;
        forEachPartIn(std::max<std::int64_t>(range.first - reach, 0), range.end, visit);
        if (range.first - reach < 0) forEachPartIn(range.first - reach + n, n, visit);
    }

    void delayOne(int k) {
        forEachPartBehind(k, [this](int key) { await(partDone[static_cast<std::size_t>(key)]); });
        const FrameRange range = piece(k, grains.size());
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

    // In steps much shorter than a piece, so that it finishes soon after the reverb.
    static constexpr std::int64_t stepFrames = 4096;

    void operator()(int) {
        DcState guess;
        for (int k = 0; k < pieces; ++k) {
            const FrameRange range = piece(k, frames);
            float peak = 0.0f;
            for (std::int64_t first = range.first; first < range.end; first += stepFrames) {
                const std::int64_t end = std::min(first + stepFrames, range.end);
                if (!reverbed.await(end) || !cleared.await(end)) return;
                peak = std::max(peak, filterDc(in + first, out + first, end - first, guess));
            }
            peaks[static_cast<std::size_t>(k)] = peak;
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
    // No more helpers than the bar parts they render: the delay's pieces are taken by those that
    // finished a part, rather than by more threads that would only wait for the bars.
    PoolGroup group(pipeline.groupTasks(), pieceTask<Pipeline>(), &pipeline,
                    std::max(pipeline.partTasks() - 1, 1));
    // The caller renders the first part the reverb needs, then follows the helpers with the reverb.
    pipeline.renderPart(0);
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
