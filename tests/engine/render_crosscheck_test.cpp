// A second, separately written per-frame texture render, compared bit for bit with the engine's
// renderer over a table of textures. It shares no code with the engine beyond the hash, the section
// order and the analysed source, so a rule read differently in either shows up as a mismatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/edits.h"
#include "engine/patterns.h"
#include "engine/renderer.h"

namespace {

using tl::StereoFrame;

// Written out here, as the last bits of the pan and filter values depend on it.
constexpr double kPi = 3.14159265358979323846;

// The k-th draw after state V, found directly from the counter. The sum wraps at 32 bits, so draws
// can be read in whatever order suits the code below.
float rnd(std::uint32_t v, std::uint32_t k) {
    return tl::unitRandom(v + k * tl::GOLDEN);
}

// Adds up the grains bar by bar, then applies delay, reverb, DC removal and gain to the whole
// loop. The order of the steps, the float or double type of each term and the grouping of sums all
// affect the last bit, so rearranging an expression can break the match.
std::vector<StereoFrame> independentRender(const tl::Settings& s, const tl::Source& src) {
    // Frames per beat at 48 kHz: 48000 * 60 / tempo. At 122 a beat is 23606.56 frames and a bar
    // 94426.23, so four bars round to 377705. Rounding the bar first would give 377704.
    const double beat = 2880000.0 / s.tempo;
    const double bar = 4.0 * beat;
    const std::int32_t n = static_cast<std::int32_t>(std::llround(s.barCount * bar));
    const std::uint64_t sf = src.frames.size();
    std::vector<StereoFrame> out(static_cast<std::size_t>(n), StereoFrame{0.0f, 0.0f});
    const tl::SectionOrder o = tl::sectionOrder(s);
    // The dial sweeps the base cutoff exponentially, from 140 Hz at 0 to 18480 Hz at 1.
    const double fbase = 140.0 * std::pow(132.0, static_cast<double>(s.dials[9]));
    const int style = s.style;
    const bool stepStyle = style == 1 || style == 2;
    const int steps = style == 1 ? 16 : 32;
    // Longest grain in the step styles: 1.95 steps, so a grain ends before the second step after
    // its own. With 16 steps at tempo 122 that is 11508 frames.
    const std::int64_t maxStep = static_cast<std::int64_t>(std::trunc(1.95 * bar / steps));
    const double detune = stepStyle ? 0.015 : 0.07;
    const float density = s.dials[0], grainSize = s.dials[1], positionDial = s.dials[2],
                pitchDial = s.dials[3], reverseDial = s.dials[4], stretchDial = s.dials[5],
                attack = s.dials[6], release = s.dials[7], pan = s.dials[8];

    // Each bar has its own random state, so it can be rendered without the bars before it.
    for (int b = 0; b < s.barCount; ++b) {
        std::uint64_t start, end;
        std::int64_t outStart, outEnd;
        if (s.mapped == 1) {
            const std::uint64_t sec = o[static_cast<std::size_t>(b)];
            // Multiplying before dividing makes neighbouring sections share their boundary, so
            // together they cover the source without gap or overlap. A source of 70001 frames in 8
            // bars gives sections of 8750 or 8751 frames.
            start = sf * sec / static_cast<std::uint64_t>(s.barCount);
            end = sf * (sec + 1) / static_cast<std::uint64_t>(s.barCount);
            // Both ends are rounded from the exact bar length, so one bar's end is the next one's
            // start and the last end equals n.
            outStart = std::llround(b * bar);
            outEnd = std::llround((b + 1) * bar);
        } else {
            // Unmapped, each bar reads the whole source and its grains may land and wrap anywhere
            // in the loop.
            start = 0;
            end = sf;
            outStart = 0;
            outEnd = n;
        }
        const std::int64_t uLen = static_cast<std::int64_t>(end - start);
        const double u = static_cast<double>(uLen);
        const std::int64_t outLen = outEnd - outStart;
        std::vector<std::int64_t> onsets;
        // Onsets stay as positions in the whole source; the section's start is subtracted only
        // when a grain snaps to one.
        for (std::int32_t on : src.onsets)
            if (static_cast<std::uint64_t>(on) >= start && static_cast<std::uint64_t>(on) < end)
                onsets.push_back(on);
        const std::int64_t c = static_cast<std::int64_t>(onsets.size());

        // A bar seed of 0 means the bar has none and follows the texture's seed.
        const std::uint32_t bs =
            s.barSeeds[static_cast<std::size_t>(b)] != 0 ? s.barSeeds[static_cast<std::size_t>(b)] : s.seed;
        // The bar number goes in as b + 1, so that bar 0 changes the seed too and bars sharing a
        // seed still differ.
        std::uint32_t U = tl::mix32(bs ^ ((static_cast<std::uint32_t>(b) + 1u) * 0xAD23BC81u) ^
                                    (static_cast<std::uint32_t>(style) * 0xA3755u));
        int count;
        // The step styles have a fixed grid. For the others density sets the count: style 0 goes
        // from 3 grains at density 0 to 43 at 1, style 3 from 3 to 29.
        if (stepStyle)
            count = steps;
        else
            count = static_cast<int>(std::trunc((style == 0 ? 40.0f : 26.0f) * density + 3.0f));
        for (int i = 0; i < count; ++i) {
            std::uint32_t V;
            double j = 0.0;
            if (stepStyle) {
                // Step 0 plays whatever the density and takes no draw for that decision, so its V
                // is the bar's state itself.
                if (i == 0) {
                    V = U;
                } else {
                    V = U + tl::GOLDEN;
                    // A silent step uses up exactly one draw, where a played one uses nine or
                    // more. The threshold is 0.08 at density 0 and 1.0 at density 1.
                    if (tl::unitRandom(V) > density * 0.92f + 0.08f) {
                        U = V;
                        continue;
                    }
                }
            } else {
                V = U + tl::GOLDEN;
                // Moves the grain by at most 0.37 of a slot either way, so neighbours keep their
                // order.
                j = static_cast<double>(2.0f * tl::unitRandom(V) - 1.0f) * 0.37;
            }
            const double J = (j + i) / count;
            const double T = (J + b) * bar;
            const std::int64_t rT = static_cast<std::int32_t>(std::round(T));
            // The remainder of a negative number is negative in C++, hence the second one. With
            // outStart 0 and outLen 1000, a grain at -20 gives -20, then 980, and starts near the
            // end.
            const std::int64_t w0 = outStart + (((rT - outStart) % outLen) + outLen) % outLen;

            // Length in frames: 18 ms at dial 0, which is 864 frames, up to 88 times that, 76032,
            // each varied by up to 29 percent.
            std::int64_t L = std::lround(std::pow(88.0, static_cast<double>(grainSize)) * 18.0 * 48000.0 *
                                         0.001 * (1.0 + 0.29 * static_cast<double>(2.0f * rnd(V, 1) - 1.0f)));
            if (stepStyle) L = std::min(L, maxStep);
            if (style == 3) L = static_cast<std::int64_t>(std::trunc(static_cast<double>(L) * 1.35));
            // At least 96 frames, otherwise never longer than the loop. A grain may still outlast
            // its bar and then wraps onto itself.
            const std::int64_t G = L < 96 ? 96 : std::min<std::int64_t>(L, n);

            // The dial covers -12 to 12 semitones, with 0.5 as no shift.
            int p = static_cast<int>(std::lroundf(pitchDial * 24.0f)) - 12;
            // One draw picks the interval through rising thresholds. In style 2, 0.1 gives +12,
            // 0.3 gives -12, 0.4 gives +7 and 0.6 leaves the pitch alone.
            const float pv = rnd(V, 2);
            if (style == 0 || style == 3) p += pv < 0.16f ? -12 : pv < 0.27f ? 12 : 0;
            if (style == 1) p += pv < 0.1f ? -12 : 0;
            if (style == 2) p += pv < 0.17f ? 12 : pv < 0.32f ? -12 : pv < 0.48f ? 7 : 0;
            const double ratio = std::exp2(
                (static_cast<double>(2.0f * rnd(V, 3) - 1.0f) * detune + static_cast<double>(p)) / 12.0);

            // Mapped bars count time from their own start, as they read only their section;
            // unmapped ones count from the loop's start.
            double base = s.mapped == 1 ? J * bar : (J + b) * bar;
            // The divisor runs from 0.5 at dial 0 through 1 at 0.25 to 8 at 1, so a higher dial
            // moves through the source more slowly while pitch is left to ratio.
            base = base / static_cast<double>(std::exp2f(4.0f * stretchDial - 1.0f));
            double x = base - u * std::floor(base / u);
            // Scatters the start by up to half the section each way, scaled by the dial. The
            // result can leave the section, hence the wrap that follows.
            x = static_cast<double>(positionDial) * (static_cast<double>(2.0f * rnd(V, 5) - 1.0f) * u * 0.5) +
                x;
            x = x - u * std::floor(x / u);
            double rate = ratio;
            // A reversed grain starts at the far end of the stretch it would have read forwards
            // and runs back over it.
            if (reverseDial > rnd(V, 4)) {
                x = x + static_cast<double>(G) * ratio;
                rate = -ratio;
            }
            // Constant-power pan: cosine and sine of one angle, so the squares of both gains add
            // up to level squared. With pan 0 the angle is a quarter of pi and both sides are
            // equal.
            const double theta =
                (1.0 + static_cast<double>(2.0f * rnd(V, 6) - 1.0f) * static_cast<double>(pan)) * kPi / 4.0;
            const float accent = stepStyle && i % 4 == 0 ? 1.3f : 1.0f;
            const float level = accent * (0.57f + 0.43f * rnd(V, 7));
            const float gl = static_cast<float>(static_cast<double>(level) * std::cos(theta));
            const float gr = static_cast<float>(static_cast<double>(level) * std::sin(theta));
            // Ramps shorter than 20 frames are held at a slope of 0.05, which also avoids dividing
            // by zero when a dial is 0.
            const float attackLen = static_cast<float>(G) * 0.49f * attack;
            const float releaseLen = static_cast<float>(G) * 0.5f * release;
            const float aSlope = attackLen > 20.0f ? 1.0f / attackLen : 0.05f;
            const float rSlope = releaseLen > 20.0f ? 1.0f / releaseLen : 0.05f;
            // One-pole low-pass with its cutoff spread around fbase and capped at 19500 Hz, below
            // half the sample rate.
            const double fc = std::min((0.67 + 0.64 * static_cast<double>(rnd(V, 8))) * fbase, 19500.0);
            const double a = std::exp(-2.0 * kPi * fc / 48000.0);
            const float alpha = static_cast<float>(1.0 - a);
            // Must name the last draw this grain used, since the next grain adds GOLDEN before
            // drawing. Eight draws follow V here; style 2 takes a ninth, and a tenth only when it
            // repeats.
            std::uint32_t next = V + 8u * tl::GOLDEN;
            std::int64_t repeats = 1;
            if (style == 2) {
                if (rnd(V, 9) < 0.4f) {
                    repeats =
                        static_cast<std::int64_t>(std::trunc(static_cast<double>(rnd(V, 10)) * 3.0)) + 2;
                    next = V + 10u * tl::GOLDEN;
                } else {
                    next = V + 9u * tl::GOLDEN;
                }
            }
            // Frames per repeat. A grain of 1000 frames with 3 repeats gives 333, and the one
            // frame left over begins a fourth pass at zero gain.
            const std::int64_t P = std::max<std::int64_t>(G / repeats, 24);
            if (c > 0) {
                // A reversed start may lie past the section, so it is wrapped before choosing an
                // onset. The choice is proportional: halfway through a section with 4 onsets picks
                // index 2. The min guards against a quotient that rounds up to 1.
                const double wrappedX = x - u * std::floor(x / u);
                const std::int64_t q = std::min<std::int64_t>(
                    c - 1, static_cast<std::int64_t>(std::trunc((wrappedX / u) * static_cast<double>(c))));
                // Starts early, so that the onset sounds after 0.2 to 0.5 of a repeat, depending
                // on attack. With a negative rate the start moves to the other side of the onset.
                x = static_cast<double>(onsets[static_cast<std::size_t>(q)]) - static_cast<double>(start) -
                    (0.3 * static_cast<double>(attack) + 0.2) * static_cast<double>(P) * rate;
            }
            float yl = 0.0f, yr = 0.0f;
            std::int64_t w = w0;
            for (std::int64_t k = 0; k < G; ++k) {
                // Position and envelope restart with each repeat, while the filter state in yl and
                // yr carries on through the grain.
                const std::int64_t m = k % P;
                StereoFrame in;
                // A section of one frame has nothing to interpolate, and its fold length of 0
                // would be divided by below.
                if (uLen > 1) {
                    const double pos = static_cast<double>(m) * rate + x;
                    // Reflects positions at both ends of the section, so reading never jumps. With
                    // u = 5 the fold is 8: position 6 becomes 2, and -1 becomes 7 and then 1.
                    const double fold = 2.0 * (u - 1.0);
                    double q2 = pos - fold * std::floor(pos / fold);
                    if (q2 > u - 1.0) q2 = fold - q2;
                    q2 = std::max(q2, 0.0);
                    // Stops one short of the last frame so that i0 + 1 stays in the section. At
                    // the very end frac becomes 1, which yields the last frame.
                    const std::int64_t i0 =
                        std::min<std::int64_t>(uLen - 2, static_cast<std::int64_t>(std::trunc(q2)));
                    const float frac = static_cast<float>(q2 - static_cast<double>(i0));
                    const StereoFrame f0 = src.frames[start + static_cast<std::uint64_t>(i0)];
                    const StereoFrame f1 = src.frames[start + static_cast<std::uint64_t>(i0) + 1];
                    in = {f0.left + (f1.left - f0.left) * frac, f0.right + (f1.right - f0.right) * frac};
                } else {
                    in = src.frames[start];
                }
                // The lowest of the attack ramp, full level, the repeat's release and the grain's
                // release. It is zero on the first and last frame of a repeat and on the grain's
                // last frame.
                const float e = std::min(std::min(std::min(static_cast<float>(m) * aSlope, 1.0f),
                                                  static_cast<float>(P - 1 - m) * rSlope),
                                         static_cast<float>(G - 1 - k) * rSlope);
                // Smoothstep: level at both ends and 0.5 halfway. An e of 0.25 gives 0.15625.
                const float shape = (3.0f - 2.0f * e) * (e * e);
                yl = yl + (in.left - yl) * alpha;
                yr = yr + (in.right - yr) * alpha;
                StereoFrame& o2 = out[static_cast<std::size_t>(w)];
                o2.left = o2.left + shape * (yl * gl);
                o2.right = o2.right + shape * (yr * gr);
                ++w;
                // The tail goes on at the start of the bar, or of the loop when unmapped, so the
                // material joins up when it repeats.
                if (w == outEnd) w = outStart;
            }
            U = next;
        }
        // Mapped grains wrap inside their own bar, so two neighbouring bars need not meet at the
        // same level. Both edges are faded over 96 frames, to zero at the outermost. A single bar
        // joins itself and needs no fade.
        if (s.mapped == 1 && s.barCount >= 2) {
            for (int i = 0; i < 96; ++i) {
                const float h = static_cast<float>(i) / 96.0f;
                const float sh = (3.0f - 2.0f * h) * (h * h);
                for (StereoFrame* f : {&out[static_cast<std::size_t>(outStart + i)],
                                       &out[static_cast<std::size_t>(outEnd - 1 - i)]}) {
                    f->left *= sh;
                    f->right *= sh;
                }
            }
        }
    }

    // Delay, from a copy, tap after tap.
    const float d = s.dials[10];
    if (d > 0.001f) {
        // The taps read the dry copy, so none of them echoes another.
        const std::vector<StereoFrame> copy = out;
        for (int t = 1; t <= 5; ++t) {
            // Each tap rounds its own exact time. At tempo 131.5 the fourth falls at 65703, while
            // four times the rounded first would be 65704.
            const std::int64_t delta = std::lround(beat * 0.75 * t);
            const float g = std::pow(0.48f, static_cast<float>(t - 1)) * (d * 0.68f);
            const bool cross = t % 2 == 1;
            for (std::int64_t i = 0; i < n; ++i) {
                // Reads around the loop's end, so echoes of the last notes are heard at its start.
                // The double remainder also covers a delay longer than the loop.
                const StereoFrame c2 = copy[static_cast<std::size_t>(((i - delta) % n + n) % n)];
                out[static_cast<std::size_t>(i)].left += g * (cross ? c2.right : c2.left);
                out[static_cast<std::size_t>(i)].right += g * (cross ? c2.left : c2.right);
            }
        }
    }
    // Reverb: four plain delay lines.
    const float v = s.dials[11];
    if (v > 0.001f) {
        // The four-way sums and differences below double the energy norm, which the 0.5 undoes.
        // What is left is a feedback gain of 0.65 to 0.875, so the tail dies away.
        const float fb = (0.225f * v + 0.65f) * 0.5f;
        const float wet = v * 0.32f;
        std::vector<float> A(1427, 0.0f), B(1867, 0.0f), C(2131, 0.0f), D(2683, 0.0f);
        std::size_t pa = 0, pb = 0, pc = 0, pd = 0;
        float xa = 0, xb = 0, xc = 0, xd = 0;
        // Runs over the loop's material first, for up to three passes or 3 seconds, so that frame
        // 0 already carries the tail of the end. These passes write nothing to out, and later each
        // frame is read before it is written, so the input is never wet.
        for (std::int64_t i = -std::min<std::int64_t>(3 * static_cast<std::int64_t>(n), 144000); i < n; ++i) {
            const StereoFrame in = out[static_cast<std::size_t>(((i % n) + n) % n)];
            // Low-pass in the feedback path, so high frequencies fade faster. The four values must
            // be read before the lines are written.
            xa = xa + (A[pa] - xa) * 0.48f;
            xb = xb + (B[pb] - xb) * 0.48f;
            xc = xc + (C[pc] - xc) * 0.48f;
            xd = xd + (D[pd] - xd) * 0.48f;
            const float m0 = xc + xd, m1 = xa + xb, t0 = xc - xd, t1 = xa - xb;
            A[pa] = (m1 + m0) * fb + in.left;
            B[pb] = (t1 + t0) * fb + in.right;
            C[pc] = (m1 - m0) * fb - in.right;
            D[pd] = (t1 - t0) * fb + in.left;
            if (i >= 0) {
                out[static_cast<std::size_t>(i)].left += (m0 + t1) * wet;
                out[static_cast<std::size_t>(i)].right += (m1 - t0) * wet;
            }
            pa = (pa + 1) % A.size();
            pb = (pb + 1) % B.size();
            pc = (pc + 1) % C.size();
            pd = (pd + 1) % D.size();
        }
    }
    // DC removal with a pre-roll from the loop's end, then normalisation.
    float peak = 0.0f;
    // The peak is shared by both channels, so one gain keeps their balance.
    for (int ch = 0; ch < 2; ++ch) {
        float xPrev = 0.0f, y = 0.0f;
        // Up to 6000 frames from the loop's end settle the filter without being changed. After
        // that x is saved before y overwrites the frame, as the next step needs the unfiltered
        // value.
        for (std::int64_t i = -std::min<std::int64_t>(n, 6000); i < n; ++i) {
            StereoFrame& f = out[static_cast<std::size_t>(i < 0 ? i + n : i)];
            const float x = ch == 0 ? f.left : f.right;
            y = 0.99765f * y + (x - xPrev);
            xPrev = x;
            if (i >= 0) {
                (ch == 0 ? f.left : f.right) = y;
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    // Brings the peak to 0.86: a peak of 0.43 gets a gain of 2. The cap holds back nearly silent
    // loops, and a peak of 1e-9 or less gives silence.
    const double gain = peak > 1e-9 ? std::min(0.86 / static_cast<double>(peak), 10000.0) : 0.0;
    for (StereoFrame& f : out) {
        f.left = static_cast<float>(static_cast<double>(f.left) * gain);
        f.right = static_cast<float>(static_cast<double>(f.right) * gain);
    }
    return out;
}

// Takes over the frames and analyses them, since the renderers also need the onsets and the
// overview. The check is an EXPECT because ASSERT cannot be used in a function that returns a
// value.
tl::SourceRef analysed(std::vector<StereoFrame> frames) {
    auto source = std::make_shared<tl::Source>();
    source->name = "review";
    source->frames = std::move(frames);
    EXPECT_TRUE(tl::analyseSource(*source));
    return source;
}

// Sparse decaying clicks over a low hum: a source with onsets.
tl::SourceRef clicks(std::size_t frames) {
    std::vector<StereoFrame> f(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float hum = 0.001f * static_cast<float>(std::sin(static_cast<double>(i) * 0.01));
        // A click starts at frame 0 and every 3001 frames after. It falls to about a twentieth
        // after 60 frames, leaving only the hum before the next.
        const std::size_t since = i % 3001;
        const float click = 0.8f * std::exp(-static_cast<float>(since) * 0.05f);
        f[i] = {hum + click, hum - 0.5f * click};
    }
    return analysed(std::move(f));
}

// A dense noise-like source without onsets.
tl::SourceRef dense(std::size_t frames) {
    std::vector<StereoFrame> f(frames);
    for (std::size_t i = 0; i < frames; ++i)
        f[i] = {tl::unitRandom(static_cast<std::uint32_t>(i)) - 0.5f,
                tl::unitRandom(static_cast<std::uint32_t>(i) ^ 0x55555555u) - 0.5f};
    return analysed(std::move(f));
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct RenderCase {
    const char* name;
    int style;
    int bars;
    double tempo;
    std::uint32_t seed;
    int source;   // 0 built-in, 1 clicks, 2 dense, 3 64 frames
    int dialSet;  // 0 style defaults, 1 extremes low, 2 extremes high, 3 hashed
    std::uint8_t mapped;
};

tl::Settings settingsFor(const RenderCase& c) {
    tl::Settings s;
    s.style = c.style;
    s.barCount = c.bars;
    s.tempo = c.tempo;
    s.seed = c.seed;
    s.mapped = c.mapped;
    s.dials = tl::styleDefaults[static_cast<std::size_t>(c.style)];
    // Set 0 passes through untouched and keeps the style's defaults. Set 1 leaves density at 1, so
    // that grains still fill the bars while the other dials are at their lowest.
    for (int d = 0; d < tl::dialCount; ++d) {
        float& v = s.dials[static_cast<std::size_t>(d)];
        if (c.dialSet == 1) v = d == 0 ? 1.0f : 0.0f;
        if (c.dialSet == 2) v = 1.0f;
        if (c.dialSet == 3) v = tl::unitRandom(c.seed * 31u + static_cast<std::uint32_t>(d));
    }
    if (c.dialSet == 1) s.dials[11] = 0.3f;  // keep one effect on
    // Seed 5 doubles as a switch: those rows give the second bar a seed of its own.
    s.barSeeds[1] = c.seed == 5 ? 77 : 0;
    return s;
}

// The 64 frames of kind 3 leave only 4 per section in a 16-bar texture, which makes nearly every
// grain reflect at the section's ends.
tl::SourceRef sourceFor(int kind) {
    switch (kind) {
        case 1:
            return clicks(96000);
        case 2:
            return dense(70001);
        case 3:
            return dense(64);
        default:
            return tl::builtInSource();
    }
}

class IndependentRender : public ::testing::TestWithParam<RenderCase> {};

TEST_P(IndependentRender, MatchesTheEngineBitForBit) {
    const RenderCase& c = GetParam();
    const tl::Settings s = settingsFor(c);
    ASSERT_TRUE(tl::isValid(s));
    const tl::SourceRef source = sourceFor(c.source);
    const tl::LoopRef loop = tl::renderTexture(s, source, 1);
    ASSERT_TRUE(loop);
    const std::vector<StereoFrame> expected = independentRender(s, *source);
    // Must stop the test on a mismatch, since the loop below indexes both with one count.
    ASSERT_EQ(loop->frames.size(), expected.size());
    std::size_t mismatches = 0, first = expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Compares bytes, not values, so 0.0 and -0.0 count as different.
        if (std::memcmp(&loop->frames[i], &expected[i], sizeof(StereoFrame)) != 0) {
            if (mismatches == 0) first = i;
            ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first differing frame " << first;
    // The level for the dry source: 0.86 over the overview's peak, at most 3. A peak of 0.5 gives
    // 1.72, while 0.2 would give 4.3 and is held at 3. The floor of 1e-6 avoids dividing by zero.
    const float dry = static_cast<float>(
        std::min(0.86 / static_cast<double>(std::max(1e-6f,
                                                     [&] {
                                                         float m = 0.0f;
                                                         for (const StereoFrame& b : source->overview)
                                                             m = std::max({m, b.left, b.right});
                                                         return m;
                                                     }())),
                 3.0));
    EXPECT_EQ(loop->dryLevel, dry);
}

INSTANTIATE_TEST_SUITE_P(Textures, IndependentRender,
                         ::testing::Values(RenderCase{"defaults", 0, 4, 122.0, 271828, 0, 0, 1},
                                           RenderCase{"rhythmic", 1, 4, 122.0, 271828, 0, 0, 1},
                                           RenderCase{"glitch", 2, 4, 131.5, 4242, 1, 0, 1},
                                           RenderCase{"drone", 3, 2, 77.0, 999999, 0, 0, 1},
                                           RenderCase{"one_bar", 0, 1, 300.0, 1, 1, 3, 1},
                                           RenderCase{"sixteen_bars_tiny_source", 2, 16, 300.0, 5, 3, 3, 1},
                                           RenderCase{"legacy", 0, 4, 122.0, 271828, 1, 0, 0},
                                           RenderCase{"legacy_glitch", 2, 2, 240.0, 5, 2, 3, 0},
                                           RenderCase{"extremes_low", 1, 8, 200.0, 12345, 2, 1, 1},
                                           RenderCase{"extremes_high", 3, 2, 250.0, 5, 1, 2, 1},
                                           RenderCase{"hashed_dense", 0, 8, 170.0, 31337, 2, 3, 1},
                                           RenderCase{"hashed_glitch", 2, 8, 95.25, 777, 1, 3, 1},
                                           RenderCase{"hashed_drone_clicks", 3, 4, 180.0, 2024, 1, 3, 1}),
                         [](const ::testing::TestParamInfo<RenderCase>& param) {
                             return std::string(param.param.name);
                         });

// The built-in phrase computed once more from its notes, then analysed like any other source.
TEST(IndependentGlassMallet, MatchesTheBuiltInSourceBitForBit) {
    // Onset in seconds and key as a MIDI number, where 69 is 440 Hz.
    struct Note {
        double onset;
        int key;
    };
    const Note notes[] = {{0.0, 52}, {0.368, 59}, {0.74, 66}, {1.29, 68}, {1.71, 59}, {2.38, 64}};
    std::vector<StereoFrame> frames(192000, StereoFrame{0.0f, 0.0f});
    for (int n = 0; n < 6; ++n) {
        const double f = 440.0 * std::exp2((notes[n].key - 69) / 12.0);
        const double omega = 2.0 * kPi * f;
        const double r = 1.75 + 0.06 * n;
        // Places the notes at -0.19, 0 and 0.19 in turn. The shares 1 - c and 1 + c always add up
        // to 2.
        const float c = static_cast<float>((n % 3) - 1) * 0.19f;
        for (std::size_t j = static_cast<std::size_t>(static_cast<int>(notes[n].onset * 48000.0)); j < 192000;
             ++j) {
            const double T = static_cast<double>(j) / 48000.0;
            // The start frame is truncated, so its time can lie just before the onset; the clamp
            // keeps the envelope from seeing a negative time.
            const double tau = std::max(T - notes[n].onset, 0.0);
            const double phi = omega * tau;
            // A fast rise, the note's own decay, and a ramp over the last tenth of the 4 seconds
            // that brings notes still ringing down to the end.
            const double envelope =
                std::min((4.0 - T) * 10.0, 1.0) * (1.0 - std::exp(-180.0 * tau)) * std::exp(-r * tau);
            const double tone = std::sin(std::exp(-6.0 * tau) * 0.65 * std::sin(2.003 * phi) + phi) +
                                0.28 * std::sin(2.006 * phi + 0.2) * std::exp(-2.8 * tau) +
                                0.11 * std::sin(4.08 * phi) * std::exp(-8.0 * tau);
            // Worked out in double and rounded once per note. The sums are in float, so the order
            // of the notes affects the last bit.
            const float sample = static_cast<float>(envelope * tone * 0.44);
            frames[j].left += sample * (1.0f - c);
            frames[j].right += sample * (1.0f + c);
        }
    }
    tl::Source expected;
    expected.frames = std::move(frames);
    ASSERT_TRUE(tl::analyseSource(expected));
    const tl::SourceRef& glass = tl::builtInSource();
    ASSERT_EQ(glass->frames.size(), expected.frames.size());
    EXPECT_EQ(0, std::memcmp(glass->frames.data(), expected.frames.data(),
                             expected.frames.size() * sizeof(StereoFrame)));
    EXPECT_EQ(0, std::memcmp(glass->overview.data(), expected.overview.data(), sizeof expected.overview));
    EXPECT_EQ(glass->onsets, expected.onsets);
}

// Hashed textures on short hashed sources: many small sections, folds and reflections, bar seeds.
TEST(IndependentHashedRender, MatchesTheEngineBitForBit) {
    // Each texture follows from k alone, so a failure can be repeated from the number it prints.
    for (std::uint32_t k = 1; k <= 24; ++k) {
        const std::uint32_t h = tl::mix32(k * 7919u);
        tl::Settings s;
        s.style = static_cast<int>(h % 4);
        // Gives 1, 2, 4, 8 or 16 bars.
        s.barCount = 1 << ((h >> 2) % 5);
        s.tempo = 160.0 + static_cast<double>((h >> 5) % 14000) / 100.0;
        s.seed = (h >> 8) % 999999 + 1;
        s.mapped = (h >> 12) % 5 == 0 ? 0 : 1;
        for (int d = 0; d < tl::dialCount; ++d)
            s.dials[static_cast<std::size_t>(d)] = tl::unitRandom(h + static_cast<std::uint32_t>(d));
        // Seeds each third bar, including those beyond barCount, which the render never reads.
        for (int b = 0; b < tl::maxBars; b += 3)
            s.barSeeds[static_cast<std::size_t>(b)] = (h >> b) % 999999 + 1;
        // With no stored order, the section order comes from the seed.
        if ((h >> 14) % 3 == 0) s.orderCount = 0;
        if (s.mapped == 1 && (h >> 16) % 2 == 0) tl::setSeed(s, s.seed % 999999 + 1);
        ASSERT_TRUE(tl::isValid(s)) << k;
        const std::size_t sourceFrames = 64 + (h >> 3) % 5000;
        // The extra 4000 frames ensure that a click source reaches at least its second click, at
        // frame 3001.
        const tl::SourceRef source = (h >> 20) % 2 == 0 ? dense(sourceFrames) : clicks(sourceFrames + 4000);
        const tl::LoopRef loop = tl::renderTexture(s, source, k);
        ASSERT_TRUE(loop) << k;
        const std::vector<StereoFrame> expected = independentRender(s, *source);
        ASSERT_EQ(loop->frames.size(), expected.size()) << k;
        EXPECT_EQ(0, std::memcmp(loop->frames.data(), expected.data(), expected.size() * sizeof(StereoFrame)))
            << "texture " << k << " style " << s.style << " bars " << s.barCount << " mapped "
            << int{s.mapped};
    }
}

// The seed, VORTEL and dial-shuffle rules once more, straight from their steps, over many records.
tl::SectionOrder plainShuffle(int n, std::uint32_t seed) {
    tl::SectionOrder p{};
    for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Shuffles from the top down: place k - 1 swaps with one of the places 0 to k - 1, itself
    // included. The count n is hashed in as well, so one seed gives unrelated orders for different
    // bar counts. One bar leaves the loop unentered.
    for (int k = n; k >= 2; --k) {
        const std::uint32_t h = tl::mix32(seed ^ (static_cast<std::uint32_t>(k - 1) * tl::GOLDEN) ^
                                          static_cast<std::uint32_t>(n));
        std::swap(p[static_cast<std::size_t>(k - 1)], p[h % static_cast<std::uint32_t>(k)]);
    }
    return p;
}

// A stored order counts only if it was made for the present number of bars; otherwise the seed
// decides.
tl::SectionOrder plainSectionOrder(const tl::Settings& s) {
    if (s.orderCount == s.barCount) {
        tl::SectionOrder o{};
        for (int b = 0; b < s.barCount; ++b)
            o[static_cast<std::size_t>(b)] = s.order[static_cast<std::size_t>(b)];
        return o;
    }
    return plainShuffle(s.barCount, s.seed);
}

void plainSetSeed(tl::Settings& s, std::uint32_t seed) {
    const int n = s.barCount;
    // Read before anything changes, as it depends on the present seed and order.
    const tl::SectionOrder old = plainSectionOrder(s);
    tl::SectionOrder fresh = plainShuffle(n, seed);
    // Gives each locked bar its old section back by swapping, so the order remains a permutation.
    // With old 0 1 2 3, fresh 2 0 1 3 and bar 0 locked, the result is 0 2 1 3. A later swap cannot
    // disturb an earlier locked bar, as its section is a different one.
    for (int j = 0; j < n; ++j) {
        if (!((s.barLocks >> j) & 1u)) continue;
        for (int q = 0; q < n; ++q) {
            if (fresh[static_cast<std::size_t>(q)] == old[static_cast<std::size_t>(j)]) {
                std::swap(fresh[static_cast<std::size_t>(j)], fresh[static_cast<std::size_t>(q)]);
                break;
            }
        }
    }
    s.order = fresh;
    s.orderCount = n;
    s.mapped = 1;
    s.seed = seed;
    // Covers all 16 places and not just n, so no old seed waits in a bar that a longer texture
    // would bring back.
    for (int b = 0; b < 16; ++b)
        if (!((s.barLocks >> b) & 1u)) s.barSeeds[static_cast<std::size_t>(b)] = 0;
}

// Looks for a seed that really changes the section order, starting with c. With no unlocked bar
// there is nothing to move and the record stays as it was.
void plainVortel(tl::Settings& s, std::uint32_t c) {
    const int n = s.barCount;
    int u = 0;
    for (int b = 0; b < n; ++b) u += ((s.barLocks >> b) & 1u) ? 0 : 1;
    if (n < 1 || u == 0) return;
    const tl::Settings copy = s;
    const tl::SectionOrder old = plainSectionOrder(copy);
    for (std::uint32_t k = 0; k < 128; ++k) {
        // Each try starts from the original, or the leftovers of a rejected seed would count as
        // the old order.
        s = copy;
        if (c != s.seed) {
            plainSetSeed(s, c);
            // With a single unlocked bar the locked ones fix its section too, so the order cannot
            // change and the first new seed is accepted.
            if (u == 1 || s.order != old) return;
        }
        c = tl::mix32(c + k) % 999999u + 1u;
    }
    // After 128 failed tries takes the next seed, whatever order it gives; 999999 is followed by
    // 1.
    s = copy;
    plainSetSeed(s, s.seed % 999999u + 1u);
}

void plainShuffleDials(tl::Settings& s, std::uint32_t x) {
    for (int d = 0; d < 12; ++d) {
        // A locked dial takes no draw, so locking one changes what the later dials receive.
        if ((s.dialLocks >> d) & 1u) continue;
        float& dial = s.dials[static_cast<std::size_t>(d)];
        if (d != 3) {
            x += tl::GOLDEN;
            dial =
                std::clamp(tl::styleDefaults[static_cast<std::size_t>(s.style)][static_cast<std::size_t>(d)] +
                               (2.0f * tl::unitRandom(x) - 1.0f) * 0.26f,
                           0.0f, 1.0f);
        } else {
            // The pitch dial lands only on 0.5, 0 or 1, that is no shift or an octave down or up.
            // It takes one draw when it stays in the middle and two otherwise, and x must end on
            // the last one used.
            const std::uint32_t r = x + tl::GOLDEN;
            if (tl::unitRandom(r) < 0.72f) {
                dial = 0.5f;
                x = r;
            } else {
                x += 2u * tl::GOLDEN;
                dial = tl::unitRandom(x) < 0.5f ? 0.0f : 1.0f;
            }
        }
    }
}

// Compares the fields that the three rules write; style, tempo and the locks are left out. The
// dials are compared by their bytes.
bool sameRecord(const tl::Settings& a, const tl::Settings& b) {
    return a.seed == b.seed && a.order == b.order && a.orderCount == b.orderCount && a.mapped == b.mapped &&
           a.barSeeds == b.barSeeds && std::memcmp(a.dials.data(), b.dials.data(), sizeof a.dials) == 0;
}

TEST(IndependentPatterns, SeedVortelAndDialShuffleMatchTheEngine) {
    for (std::uint32_t k = 1; k <= 3000; ++k) {
        const std::uint32_t h = tl::mix32(k);
        tl::Settings s;
        s.style = static_cast<int>(h % 4);
        s.barCount = 1 << ((h >> 2) % 5);
        s.seed = (h >> 5) % 999999 + 1;
        // Two thirds of the records can lock only bars 0 and 2; the rest draw from all 16. Below,
        // odd k can lock only the pitch dial, the one with its own rule.
        s.barLocks = tl::mix32(h) & (k % 3 == 0 ? 0xFFFFu : 0x5u);
        s.dialLocks = tl::mix32(h + 1) & 0xFFFu & (k % 2 == 0 ? 0xFFFu : 0x8u);
        s.mapped = k % 7 == 0 ? 0 : 1;
        // Values 0 to 4, so bars without a seed of their own occur as well.
        for (int b = 0; b < 16; ++b) s.barSeeds[static_cast<std::size_t>(b)] = (h >> (b % 8)) % 5;
        if (k % 5 == 0) plainSetSeed(s, s.seed % 999999 + 1);
        const std::uint32_t value = tl::mix32(h + 2) % 999999 + 1;

        tl::Settings a = s, b = s;
        tl::setSeed(a, value);
        plainSetSeed(b, value);
        EXPECT_TRUE(sameRecord(a, b)) << "setSeed " << k;

        a = s;
        b = s;
        // Each eleventh record offers the seed it already has, which must be passed over for
        // another.
        tl::reshuffleSections(a, k % 11 == 0 ? s.seed : value);
        plainVortel(b, k % 11 == 0 ? s.seed : value);
        EXPECT_TRUE(sameRecord(a, b)) << "VORTEL " << k;

        a = s;
        b = s;
        tl::shuffleDials(a, value);
        plainShuffleDials(b, value);
        EXPECT_TRUE(sameRecord(a, b)) << "shuffle dials " << k;
    }
}

}  // namespace
