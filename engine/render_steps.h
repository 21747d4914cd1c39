// The stages of a texture render, exposed separately so that each can be checked on its own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/loop.h"
#include "engine/seams.h"
#include "engine/patterns.h"
#include "engine/settings.h"
#include "engine/source.h"

namespace tl {

// Everything the grain stage derives once per render from the settings and the source.
struct GrainPlan {
    double beat = 0.0;  // frames per beat
    double bar = 0.0;   // frames per bar
    std::int32_t loopFrames = 0;
    SectionOrder order{};
    double filterBase = 0.0;  // Hz
    bool stepStyle = false;
    int steps = 0;
    std::int64_t maxStep = 0;
    double detune = 0.0;  // semitones
};

// The bar's section of the source and its own range of the loop.
struct BarLayout {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::int64_t outStart = 0;
    std::int64_t outEnd = 0;
    std::uint32_t section = 0;
};

// One grain's parameters, drawn before its samples are written.
struct Grain {
    std::int64_t writeStart = 0;  // first output frame, inside the bar's own range
    std::int64_t length = 0;      // frames
    std::int64_t period = 0;      // frames per repeat
    double position = 0.0;        // read position of the first frame, from the section's start
    double rate = 0.0;            // source frames per output frame, negative when backward
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    float attackSlope = 0.0f;
    float releaseSlope = 0.0f;
    float alpha = 0.0f;  // one-pole low-pass coefficient
};

// trunc(40 * Density + 3) grains at most in the free styles, 32 steps in the step styles.
inline constexpr int maxGrainsPerBar = 43;

struct BarGrains {
    BarLayout layout;
    int count = 0;
    std::array<Grain, maxGrainsPerBar> grains;
};

// Only for settings that pass isValid and a source with at least barCount frames.
GrainPlan planGrains(const Settings& settings);
BarLayout barLayout(const GrainPlan& plan, const Settings& settings, const Source& source, int bar);

BarGrains drawBarGrains(const GrainPlan& plan, const Settings& settings, const Source& source, int bar);
void writeGrain(const Grain& grain, const Source& source, const BarLayout& layout,
                std::span<StereoFrame> frames);
// Two consecutive grains at once, with the same result as writing them one after the other; only for
// grains without repeats, no longer than the bar, on a section of at least two frames.
bool canWritePair(const Grain& first, const Grain& second, const BarLayout& layout);
void writeGrainPair(const Grain& first, const Grain& second, const Source& source, const BarLayout& layout,
                    std::span<StereoFrame> frames);
// The frames of a grain that lie in [first, end) of its bar's range, with the values writeGrain gives
// them: the grain's filter also runs through its earlier frames outside the part, without writing them.
void writeGrainPart(const Grain& grain, const Source& source, const BarLayout& layout,
                    std::span<StereoFrame> frames, std::int64_t first, std::int64_t end);
// Short fades at both ends of a bar's range, so that neighbouring bars join without a click; only the
// frames in [first, end) are touched.
void fadeBarJoins(const BarLayout& layout, std::span<StereoFrame> frames, std::int64_t first,
                  std::int64_t end);

// Adds bar `bar`'s grains (and its join fades) into `frames`, which holds plan.loopFrames frames.
void renderBar(const GrainPlan& plan, const Settings& settings, const Source& source, int bar,
               std::span<StereoFrame> frames);
// The same for the frames in [first, end) of the bar's range only, with the same values, so that
// threads can share a bar's frames between them. Each part still runs the filters of the grains that
// reach into it from before it.
void renderBarPart(const GrainPlan& plan, const Settings& settings, const Source& source, int bar,
                   std::span<StereoFrame> frames, std::int64_t first, std::int64_t end);
// Where part `part` of `parts` nearly equal parts of the bar's range starts (part == parts: its end).
std::int64_t barPartStart(const BarLayout& layout, int part, int parts);

void probeBeforeBar(std::uint64_t generation);
void probeBarRendered(std::uint64_t generation);

// Called after each bar's grains, before the next cancellation check.
using BarObserver = void (*)(void* context, int bar);

// All bars: at once on the shared worker pool when they write disjoint ranges (the mapped layout),
// otherwise in turn. False when `liveGeneration` moved away from `generation` before a bar (the bars
// not yet started are then skipped) or after the last one. With helpers, the observer is called on
// whichever thread rendered the bar.
bool renderGrains(const GrainPlan& plan, const Settings& settings, const Source& source,
                  std::span<StereoFrame> frames, std::uint64_t generation,
                  const std::atomic<std::uint64_t>* liveGeneration, BarObserver observer = nullptr,
                  void* observerContext = nullptr);
// A DC-blocking high-pass whose state at frame 0 continues the loop's end; answers the peak magnitude.
float removeDc(std::span<StereoFrame> frames);

// The high-pass's state between two frames, so that it can run in pieces.
struct DcState {
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    float left = 0.0f;  // the last output
    float right = 0.0f;

    void step(const StereoFrame& in) {
        left = 0.99765f * left + (in.left - lastLeft);
        right = 0.99765f * right + (in.right - lastRight);
        lastLeft = in.left;
        lastRight = in.right;
    }
};
// The state at frame 0: the filter run from rest over the loop's last frames.
DcState dcPreRoll(std::span<const StereoFrame> frames);
// Filters in[0, count) into out (which may be `in`); answers the peak magnitude of what it wrote.
float filterDc(const StereoFrame* in, StereoFrame* out, std::int64_t count, DcState& state);

// Scales to a peak of 0.86 (gain at most 10 000); a silent loop becomes all zeros.
void normalise(std::span<StereoFrame> frames, float peak);
double normalisingGain(float peak);
// out[i] = in[i] scaled by the gain, as normalise scales; `in` and `out` may be the same.
void scaleFrames(const StereoFrame* in, StereoFrame* out, std::size_t count, double gain);

// A loop whose frames are still to be written: the settings copy, the source, the generation and the
// dry level. Its frames may be left over from an earlier loop with room for `frames` (at most that
// many, of any value), and go back to the worker pool when the loop ends.
std::shared_ptr<Loop> startLoop(const Settings& settings, const SourceRef& source, std::uint64_t generation,
                                std::size_t frames);

// renderTexture for the mapped layout, spread over the worker pool with the same result. The bars
// run at once, each in parts when there are threads to spare, and the delay, normalisation and
// overview in pieces; the reverb follows the delay on the calling thread as its pieces become ready,
// and a helper follows the reverb with the DC removal.
LoopRef renderTextureInParallel(const Settings& settings, const SourceRef& source, std::uint64_t generation,
                                const std::atomic<std::uint64_t>* liveGeneration);

}  // namespace tl
