/*
 * Turns a settings snapshot and a source into a finished loop. Settings become a plan, the plan
 * and a hash-driven random state become each bar's grains, and the grains are added into the
 * loop's frames before effects, DC removal and normalisation run over the whole. Grain drawing
 * depends only on its arguments, so threads that share a bar draw identical grains without
 * exchanging anything. The generation number is compared before each bar and once after the last,
 * and a mismatch discards the render. Frames are borrowed from the worker pool, so they must be
 * cleared before grains are added.
 */
#include "engine/renderer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/effects.h"
#include "engine/render_steps.h"
#include "engine/worker_pool.h"

namespace tl {
namespace {

float dial(const Settings& settings, Dial d) {
    return settings.dials[static_cast<std::size_t>(d)];
}

// The k-th draw of a grain: its state advanced by k golden steps, then hashed.
float draw(std::uint32_t state, std::uint32_t k) {
    // The state is taken by value, so draws with different k are independent of call order; the
    // unsigned sum simply wraps.
    return unitRandom(state + k * GOLDEN);
}

// 2u - 1 for a draw u: exact in single precision.
float bipolar(float u) {
    return 2.0f * u - 1.0f;
}

// The floor makes negative positions wrap upwards: x = -3 with length 10 gives 7. A tiny negative
// x can round to `length` itself, so an index derived from the result needs a clamp.
double wrapInto(double x, double length) {
    return x - length * std::floor(x / length);
}

float smoothStep(float e) {
    return (3.0f - 2.0f * e) * (e * e);
}

// The thresholds are cumulative, so the order of the tests matters: with v spread evenly over
// 0..1, Glitch gives +12 for 17 %, -12 for 15 %, +7 for 16 % and no shift for the rest.
int intervalFor(Style style, float v) {
    switch (style) {
        case Style::Atmospheric:
        case Style::Drone:
            if (v < 0.16f) return -12;
            if (v < 0.27f) return 12;
            return 0;
        case Style::Rhythmic:
            return v < 0.1f ? -12 : 0;
        case Style::Glitch:
            if (v < 0.17f) return 12;
            if (v < 0.32f) return -12;
            if (v < 0.48f) return 7;
            return 0;
    }
    return 0;
}

// The starting peak of 1e-6 keeps a silent source from dividing by zero. A peak of 0.43 gives 2.0,
// and peaks below about 0.287 meet the cap of 3.
float dryLevelFor(const Source& source) {
    float peak = 1e-6f;
    for (const StereoFrame& bucket : source.overview) peak = std::max({peak, bucket.left, bucket.right});
    return static_cast<float>(std::min(0.86 / static_cast<double>(peak), 3.0));
}

}  // namespace

// `bar` stays fractional and only the products are rounded, so rounding errors do not add up from
// bar to bar.
GrainPlan planGrains(const Settings& settings) {
    GrainPlan plan;
    plan.beat = framesPerBeat(settings.tempo);
    plan.bar = 4.0 * plan.beat;
    plan.loopFrames = static_cast<std::int32_t>(std::llround(settings.barCount * plan.bar));
    plan.order = sectionOrder(settings);
    // Exponential in the dial: 0 gives 140 Hz, 0.5 about 1608 Hz and 1 gives 18480 Hz.
    plan.filterBase = 140.0 * std::pow(132.0, static_cast<double>(dial(settings, Dial::Filter)));
    const auto style = static_cast<Style>(settings.style);
    plan.stepStyle = style == Style::Rhythmic || style == Style::Glitch;
    plan.steps = style == Style::Rhythmic ? 16 : 32;
    // Just under two steps, so a grain can overlap the next step but not reach the one after: a
    // bar of 96000 frames in 16 steps has 6000 per step and a limit of 11700. Only the step styles
    // use it.
    plan.maxStep = static_cast<std::int64_t>(1.95 * plan.bar / plan.steps);
    plan.detune = plan.stepStyle ? 0.015 : 0.07;
    return plan;
}

BarLayout barLayout(const GrainPlan& plan, const Settings& settings, const Source& source, int bar) {
    BarLayout layout;
    const std::uint64_t f = source.frames.size();
    const auto bars = static_cast<std::uint64_t>(settings.barCount);
    layout.section = plan.order[static_cast<std::size_t>(bar)];
    if (settings.mapped == 1) {
        // Multiplying before dividing makes neighbouring sections meet without gap or overlap: 10
        // frames in 4 bars split at 0, 2, 5, 7 and 10. With at least barCount frames no section is
        // empty.
        layout.start = f * layout.section / bars;
        layout.end = f * (layout.section + 1) / bars;
        layout.outStart = std::llround(bar * plan.bar);
        // The same product as the next bar's outStart, and for the last bar the same as
        // loopFrames, so the ranges tile the loop exactly.
        layout.outEnd = std::llround((bar + 1) * plan.bar);
    } else {
        layout.start = 0;
        layout.end = f;
        layout.outStart = 0;
        layout.outEnd = plan.loopFrames;
    }
    return layout;
}

// Walks the bar's slots with one running random state. Each grain takes its parameters at fixed
// offsets from v and then moves the state past them, so adding, removing or renumbering a draw
// changes the sound of existing seeds.
BarGrains drawBarGrains(const GrainPlan& plan, const Settings& settings, const Source& source, int bar) {
    BarGrains result;
    result.layout = barLayout(plan, settings, source, bar);
    const BarLayout& layout = result.layout;
    const auto style = static_cast<Style>(settings.style);
    const std::int64_t sectionLength = static_cast<std::int64_t>(layout.end - layout.start);
    const double u = static_cast<double>(sectionLength);
    const std::int64_t outLen = layout.outEnd - layout.outStart;

    // Both searches need the onsets in ascending order; they select those in [start, end) of the
    // section.
    const auto firstOnset =
        std::lower_bound(source.onsets.begin(), source.onsets.end(), static_cast<std::int64_t>(layout.start));
    const auto endOnset =
        std::lower_bound(firstOnset, source.onsets.end(), static_cast<std::int64_t>(layout.end));
    const std::int64_t onsetCount = endOnset - firstOnset;

    const auto b = static_cast<std::uint32_t>(bar);
    // A zero bar seed means the bar follows the common seed. The bar number is mixed in below, so
    // bars sharing a seed still start from different states.
    const std::uint32_t barSeed = settings.barSeeds[b] != 0 ? settings.barSeeds[b] : settings.seed;
    std::uint32_t state =
        mix32(barSeed ^ ((b + 1) * 0xAD23BC81u) ^ (static_cast<std::uint32_t>(settings.style) * 0xA3755u));

    const float density = dial(settings, Dial::Density);
    const float grainSize = dial(settings, Dial::GrainSize);
    const float positionSpread = dial(settings, Dial::Position);
    const float pitch = dial(settings, Dial::Pitch);
    const float reverse = dial(settings, Dial::Reverse);
    const float stretchDial = dial(settings, Dial::Stretch);
    const float attack = dial(settings, Dial::Attack);
    const float release = dial(settings, Dial::Release);
    const float panSpread = dial(settings, Dial::PanSpread);

    int count = plan.steps;
    if (!plan.stepStyle) {
        const float perBar = style == Style::Drone ? 26.0f : 40.0f;
        count = static_cast<int>(perBar * density + 3.0f);
    }
    count = std::min(count, maxGrainsPerBar);  // only out-of-range dials could ask for more
    if (count <= 0) return result;
    // Dial values of 0, 0.5 and 1 give -12, 0 and +12 semitones.
    const int transpose = static_cast<int>(std::lroundf(pitch * 24.0f)) - 12;
    // Dial values of 0, 0.25 and 1 give factors of 0.5, 1 and 8.
    const float stretch = std::exp2f(4.0f * stretchDial - 1.0f);

    for (int i = 0; i < count; ++i) {
        std::uint32_t v = state;
        double jitter = 0.0;
        if (plan.stepStyle) {
            // Step 0 sounds without a draw, so a step-style bar is not empty. Later steps sound
            // with a chance of 0.08 + 0.92 * density, 0.54 at half density; a skipped step still
            // advances the state by one.
            if (i > 0) {
                v = state + GOLDEN;
                if (unitRandom(v) > density * 0.92f + 0.08f) {
                    state = v;
                    continue;
                }
            }
        } else {
            v = state + GOLDEN;
            // At most 0.37 of a slot either way, so neighbouring onsets stay at least about 0.26
            // of a slot apart and keep their order.
            jitter = static_cast<double>(bipolar(unitRandom(v))) * 0.37;
        }

        Grain& grain = result.grains[static_cast<std::size_t>(result.count++)];
        const double slot = (jitter + i) / count;
        const double onset = (slot + bar) * plan.bar;
        const auto rounded = static_cast<std::int32_t>(std::round(onset));
        // An early jitter can place the first onset before the range. The remainder keeps the sign
        // in C++, hence the second one: -30 in a range of 1000 becomes 970, and the grain starts
        // near the range's end.
        grain.writeStart = layout.outStart + ((rounded - layout.outStart) % outLen + outLen) % outLen;

        // Before the random factor of 0.71 to 1.29, the dial runs exponentially from 864 frames at
        // 0 to 76032 at 1.
        std::int64_t length = std::lround(std::pow(88.0, static_cast<double>(grainSize)) * 18 * 48000 *
                                          0.001 * (1 + 0.29 * bipolar(draw(v, 1))));
        if (plan.stepStyle) length = std::min(length, plan.maxStep);
        if (style == Style::Drone) length = static_cast<std::int64_t>(static_cast<double>(length) * 1.35);
        // The upper limit is the loop, not the bar, so a grain can be longer than a mapped bar's
        // range; overlapOf handles that case separately.
        grain.length = length < 96 ? 96 : std::min<std::int64_t>(length, plan.loopFrames);

        const int semitones = transpose + intervalFor(style, draw(v, 2));
        const double ratio = std::exp2((bipolar(draw(v, 3)) * plan.detune + semitones) / 12);

        // A mapped bar reads its own section, so its position counts from the bar's start;
        // otherwise it counts from the loop's start. Dividing by the stretch makes the read point
        // move more slowly from grain to grain, while `rate` alone sets the pitch.
        double base = settings.mapped == 1 ? slot * plan.bar : (slot + bar) * plan.bar;
        base = base / stretch;
        double x = wrapInto(base, u);
        x = positionSpread * (bipolar(draw(v, 5)) * u * 0.5) + x;
        x = wrapInto(x, u);

        double rate = ratio;
        // A backward grain starts at the far end of the span it would have read forwards: 1000
        // frames at ratio 2 start 2000 source frames later and run at -2. The result may lie
        // beyond the section.
        if (reverse > draw(v, 4)) {
            x = x + static_cast<double>(grain.length) * ratio;
            rate = -ratio;
        }

        // The angle stays within 0..pi/2 for a spread up to 1, and cos² + sin² = 1 keeps the power
        // constant across the field. No spread gives both sides 0.707.
        const double theta = (1 + static_cast<double>(bipolar(draw(v, 6))) * static_cast<double>(panSpread)) *
                             std::numbers::pi / 4;
        const float accent = plan.stepStyle && i % 4 == 0 ? 1.3f : 1.0f;
        const float level = accent * (0.57f + 0.43f * draw(v, 7));
        grain.gainLeft = static_cast<float>(level * std::cos(theta));
        grain.gainRight = static_cast<float>(level * std::sin(theta));

        const float lengthF = static_cast<float>(grain.length);
        const float attackLen = lengthF * 0.49f * attack;
        const float releaseLen = lengthF * 0.5f * release;
        // Ramps of 20 frames or less become exactly 20, which also avoids dividing by zero when a
        // dial is at 0. The factors 0.49 and 0.5 keep attack and release together shorter than the
        // grain.
        grain.attackSlope = attackLen > 20.0f ? 1.0f / attackLen : 0.05f;
        grain.releaseSlope = releaseLen > 20.0f ? 1.0f / releaseLen : 0.05f;

        // The limit stays below half of the 48000 Hz rate used in the next line; at 19500 Hz alpha
        // is about 0.92.
        const double cutoff = std::min((0.67 + 0.64 * draw(v, 8)) * plan.filterBase, 19500.0);
        const double pole = std::exp(-2.0 * std::numbers::pi * cutoff / 48000.0);
        grain.alpha = static_cast<float>(1.0 - pole);
        std::uint32_t next = v + 8u * GOLDEN;

        std::int64_t repeats = 1;
        if (style == Style::Glitch) {
            if (draw(v, 9) < 0.4f) {
                // Gives 2, 3 or 4 repeats. This extra draw is taken only here, so the state moves
                // on by 10 instead of 9.
                repeats = static_cast<std::int64_t>(draw(v, 10) * 3.0f) + 2;
                next = v + 10u * GOLDEN;
            } else {
                next = v + 9u * GOLDEN;
            }
        }
        grain.period = std::max<std::int64_t>(grain.length / repeats, 24);

        if (onsetCount > 0) {
            // Picks the onset by relative position, not the nearest one: position 600 of 1000 with
            // 5 onsets takes index 3. The minimum guards against a wrapped position that rounds up
            // to u.
            const auto q = std::min<std::int64_t>(
                onsetCount - 1,
                static_cast<std::int64_t>((wrapInto(x, u) / u) * static_cast<double>(onsetCount)));
            const std::int64_t onsetFrame = firstOnset[q];
            // Starts early enough for the onset to be reached 20 to 50 % into the period, later
            // with a longer attack. At attack 0, period 1000 and rate 2 that is 400 source frames
            // before it; a negative rate puts the start after it.
            x = static_cast<double>(onsetFrame - static_cast<std::int64_t>(layout.start)) -
                (0.3 * attack + 0.2) * static_cast<double>(grain.period) * rate;
        }
        grain.position = x;
        grain.rate = rate;
        state = next;
    }
    return result;
}

void fadeBarJoins(const BarLayout& layout, std::span<StereoFrame> frames, std::int64_t first,
                  std::int64_t end) {
    const auto fade = [&](std::int64_t f, float s) {
        // Limiting the fade to the part keeps threads that share a bar from scaling the same frame
        // twice.
        if (f < first || f >= end) return;
        StereoFrame& frame = frames[static_cast<std::size_t>(f)];
        frame.left *= s;
        frame.right *= s;
    };
    for (int i = 0; i < 96; ++i) {
        // The outermost frame on each side is multiplied by 0 and the 49th by 0.5. These are
        // products, so the fades must follow all grains of the part.
        const float s = smoothStep(static_cast<float>(i) / 96.0f);
        fade(layout.outStart + i, s);
        fade(layout.outEnd - 1 - i, s);
    }
}

// Neighbouring parts share their edge: 10 frames in 3 parts start at 0, 3 and 6 and end at 10.
std::int64_t barPartStart(const BarLayout& layout, int part, int parts) {
    return layout.outStart + (layout.outEnd - layout.outStart) * part / parts;
}

namespace {

// `inside` allows the full-grain writers, `across` needs writeGrainPart, and `none` is skipped.
enum class Overlap { none, inside, across };

// Where a grain's frames lie against the part [first, end) of its bar.
Overlap overlapOf(const Grain& grain, const BarLayout& layout, std::int64_t first, std::int64_t end) {
    const std::int64_t outLen = layout.outEnd - layout.outStart;
    // When the part is the whole range, even a wrapping grain writes only inside it.
    if (first == layout.outStart && end == layout.outEnd) return Overlap::inside;
    if (grain.length >= outLen) return Overlap::across;
    const std::int64_t grainEnd = grain.writeStart + grain.length;  // past outEnd when it wraps
    if (grain.writeStart >= first && grainEnd <= end) return Overlap::inside;
    const bool before = grainEnd <= first || grain.writeStart >= end;
    // In a range of 0..1000, a grain of 200 frames from 900 ends at 1100, so its last 100 frames
    // land in 0..100 and touch a part that starts at 0.
    const bool wrapped = grainEnd - outLen > first;  // the wrapped frames reach into the part
    return before && !wrapped ? Overlap::none : Overlap::across;
}

}  // namespace

void renderBarPart(const GrainPlan& plan, const Settings& settings, const Source& source, int bar,
                   std::span<StereoFrame> frames, std::int64_t first, std::int64_t end) {
    const BarGrains grains = drawBarGrains(plan, settings, source, bar);
    const BarLayout& layout = grains.layout;
    for (int i = 0; i < grains.count; ++i) {
        const Grain& grain = grains.grains[static_cast<std::size_t>(i)];
        const Overlap overlap = overlapOf(grain, layout, first, end);
        if (overlap == Overlap::none) continue;
        if (overlap == Overlap::across) {
            writeGrainPart(grain, source, layout, frames, first, end);
            continue;
        }
        // Only direct neighbours are paired, which keeps the order of the floating-point additions
        // and with it the exact sums.
        if (i + 1 < grains.count) {
            const Grain& next = grains.grains[static_cast<std::size_t>(i + 1)];
            if (overlapOf(next, layout, first, end) == Overlap::inside && canWritePair(grain, next, layout)) {
                writeGrainPair(grain, next, source, layout, frames);
                ++i;
                continue;
            }
        }
        writeGrain(grain, source, layout, frames);
    }
    // A single mapped bar spans the whole loop and its grains wrap round the seam, so fading would
    // only cut a dip there.
    if (settings.mapped == 1 && settings.barCount >= 2) fadeBarJoins(layout, frames, first, end);
}

void renderBar(const GrainPlan& plan, const Settings& settings, const Source& source, int bar,
               std::span<StereoFrame> frames) {
    const BarLayout layout = barLayout(plan, settings, source, bar);
    renderBarPart(plan, settings, source, bar, frames, layout.outStart, layout.outEnd);
}

std::atomic<const BarProbe*> barProbe{nullptr};

void probeBeforeBar(std::uint64_t generation) {
    // The pointer is loaded once, so the test and the call use the same probe even if it is
    // replaced in between.
    if (const BarProbe* probe = barProbe.load(std::memory_order_acquire)) probe->beforeBar(generation);
}

void probeBarRendered(std::uint64_t generation) {
    if (const BarProbe* probe = barProbe.load(std::memory_order_acquire)) probe->barRendered(generation);
}

namespace {

// One object is shared by all threads of a render and holds references, so what it refers to must
// outlive the run.
struct BarRun {
    const GrainPlan& plan;
    const Settings& settings;
    const Source& source;
    std::span<StereoFrame> frames;
    std::uint64_t generation;
    const std::atomic<std::uint64_t>* liveGeneration;
    BarObserver observer;
    void* observerContext;
    // Set once and not cleared, so each render needs a fresh BarRun.
    std::atomic<bool> stopped{false};

    bool cancelled() const {
        return liveGeneration != nullptr && liveGeneration->load(std::memory_order_acquire) != generation;
    }

    // One bar, unless the render was cancelled before it started.
    void operator()(int bar) {
        // Relaxed order is enough, since the flag only saves work and carries no data. Bars
        // already under way run to their end.
        if (stopped.load(std::memory_order_relaxed)) return;
        probeBeforeBar(generation);
        if (cancelled()) {
            stopped.store(true, std::memory_order_relaxed);
            return;
        }
        renderBar(plan, settings, source, bar, frames);
        probeBarRendered(generation);
        if (observer != nullptr) observer(observerContext, bar);
    }
};

bool runBars(BarRun& run, bool onThisThread) {
    if (run.settings.mapped == 1 && !onThisThread) {
        // Each bar writes only its own range of the loop, so the bars may run at once.
        runInParallel(run.settings.barCount, run);
    } else {
        // Every bar of the legacy layout adds into the whole loop, so those run one after the other,
        // as all bars do for a caller that keeps to its own thread.
        for (int bar = 0; bar < run.settings.barCount && !run.stopped.load(); ++bar) run(bar);
    }
    // The second test catches a request that arrived after the last bar's own check.
    return !run.stopped.load() && !run.cancelled();
}

}  // namespace

bool renderGrains(const GrainPlan& plan, const Settings& settings, const Source& source,
                  std::span<StereoFrame> frames, std::uint64_t generation,
                  const std::atomic<std::uint64_t>* liveGeneration, BarObserver observer,
                  void* observerContext) {
    BarRun run{plan, settings, source, frames, generation, liveGeneration, observer, observerContext};
    return runBars(run, false);
}

DcState dcPreRoll(std::span<const StereoFrame> frames) {
    const std::size_t n = frames.size();
    DcState state;
    // After 6000 steps the factor 0.99765 has shrunk the effect of starting from rest to below a
    // millionth. A shorter loop is run through once.
    for (std::size_t i = n - std::min<std::size_t>(n, 6000); i < n; ++i) state.step(frames[i]);
    return state;
}

float filterDc(const StereoFrame* in, StereoFrame* out, std::int64_t count, DcState& state) {
    DcState s = state;  // a local copy, which the writes through `out` cannot touch
    float peak = 0.0f;
    for (std::int64_t i = 0; i < count; ++i) {
        // The input frame is consumed before the output is written, which is what lets `in` and
        // `out` be the same.
        s.step(in[i]);
        out[i] = {s.left, s.right};
        peak = std::max({peak, std::fabs(s.left), std::fabs(s.right)});
    }
    state = s;
    return peak;
}

float removeDc(std::span<StereoFrame> frames) {
    const std::int64_t n = static_cast<std::int64_t>(frames.size());
    float lastLeft = 0.0f;
    float lastRight = 0.0f;
    float yl = 0.0f;
    float yr = 0.0f;
    float peak = 0.0f;
    // Negative i reads the loop's tail without writing: with 10000 frames, -6000 is frame 4000.
    // The tail must still be unfiltered when the main pass reaches it. An empty span answers 0.
    for (std::int64_t i = -std::min<std::int64_t>(n, 6000); i < n; ++i) {
        StereoFrame& frame = frames[static_cast<std::size_t>(i < 0 ? i + n : i)];
        yl = 0.99765f * yl + (frame.left - lastLeft);
        yr = 0.99765f * yr + (frame.right - lastRight);
        lastLeft = frame.left;
        lastRight = frame.right;
        if (i >= 0) {
            frame.left = yl;
            frame.right = yr;
            peak = std::max({peak, std::fabs(yl), std::fabs(yr)});
        }
    }
    return peak;
}

double normalisingGain(float peak) {
    // A peak of 0.43 gives 2; the limit of 10000 applies below 0.000086.
    return peak > 1e-9 ? std::min(0.86 / static_cast<double>(peak), 10000.0) : 0.0;
}

void scaleFrames(const StereoFrame* in, StereoFrame* out, std::size_t count, double gain) {
    // Each sample widened to double, scaled and rounded once, one frame per step.
    const __m128d gainV = _mm_set1_pd(gain);
    for (std::size_t i = 0; i < count; ++i) {
        // One 8-byte load takes left and right together, which relies on StereoFrame being two
        // adjacent floats.
        const __m128d frame = _mm_load_sd(reinterpret_cast<const double*>(in + i));
        const __m128d scaled = _mm_mul_pd(_mm_cvtps_pd(_mm_castpd_ps(frame)), gainV);
        _mm_store_sd(reinterpret_cast<double*>(out + i), _mm_castps_pd(_mm_cvtpd_ps(scaled)));
    }
}

void normalise(std::span<StereoFrame> frames, float peak) {
    scaleFrames(frames.data(), frames.data(), frames.size(), normalisingGain(peak));
}

LoopRef renderTexture(const Settings& settings, const SourceRef& source, std::uint64_t generation,
                      const std::atomic<std::uint64_t>* liveGeneration) {
    // These checks come first because planning and the section layout rely on valid settings and
    // at least one source frame per bar.
    if (!isValid(settings) || !source) return nullptr;
    if (source->frames.size() < static_cast<std::size_t>(settings.barCount)) return nullptr;
    if (settings.mapped == 1 && poolHasHelpers())
        return renderTextureInParallel(settings, source, generation, liveGeneration);
    return renderTextureOnThisThread(settings, source, generation, liveGeneration);
}

LoopRef renderTextureOnThisThread(const Settings& settings, const SourceRef& source, std::uint64_t generation,
                                  const std::atomic<std::uint64_t>* liveGeneration) {
    if (!isValid(settings) || !source) return nullptr;
    if (source->frames.size() < static_cast<std::size_t>(settings.barCount)) return nullptr;
    const GrainPlan plan = planGrains(settings);
    auto loop = startLoop(settings, source, generation, static_cast<std::size_t>(plan.loopFrames));
    // Grains are added to what is there, so remains of an earlier loop in the pooled frames must
    // be cleared first.
    loop->frames.assign(static_cast<std::size_t>(plan.loopFrames), StereoFrame{0.0f, 0.0f});

    BarRun bars{plan, settings, *source, loop->frames, generation, liveGeneration, nullptr, nullptr};
    if (!runBars(bars, true)) return nullptr;
    applyTextureEffects(loop->frames, dial(settings, Dial::Delay), dial(settings, Dial::Reverb), plan.beat);
    // The peak is measured after the effects and the DC removal, as both change it; the overview
    // is built last so that it shows the final levels.
    normalise(loop->frames, removeDc(loop->frames));
    buildOverview(loop->frames, loop->overview);
    return loop;
}

std::shared_ptr<Loop> startLoop(const Settings& settings, const SourceRef& source, std::uint64_t generation,
                                std::size_t frames) {
    // The deleter runs on whichever thread drops the last reference, and also when a cancelled
    // render abandons its loop. The frames must be moved out before the delete.
    std::shared_ptr<Loop> loop(new Loop, [](Loop* ended) {
        keepPoolFrames(std::move(ended->frames));
        delete ended;
    });
    loop->frames = takePoolFrames(frames);
    loop->settings = settings;
    loop->source = source;
    loop->generation = generation;
    loop->dryLevel = dryLevelFor(*source);
    return loop;
}

}  // namespace tl
