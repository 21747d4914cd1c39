/*
 * Renders a loop of overlapping grains cut from a source recording, then adds echo, reverb and a
 * levelled output. The render function drives the passes in a fixed order: grains sums windowed,
 * filtered source reads into a buffer of whole bars, effects alters that buffer in place, and a
 * high-pass and peak scaling finish it. The buffer is treated as circular throughout, so tails
 * running past the end reappear at the start and the loop joins without a seam. Randomness is
 * derived from the settings' seeds, so draw order is part of the result.
 */
#include "render_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/patterns.h"

namespace reference {
namespace {

using tl::StereoFrame;

// Reads the k-th draw after a grain's state without advancing it, so draws can be taken in any
// order. The caller must step the state past the draws used.
float rnd(std::uint32_t grainState, std::uint32_t k) {
    return tl::unitRandom(grainState + k * tl::GOLDEN);
}

}  // namespace

std::vector<StereoFrame> grains(const tl::Settings& s, const tl::Source& source) {
    // Frames per beat at 48000 frames per second: tempo 120 gives 24000, and so a bar of 96000.
    const double beat = 2880000.0 / s.tempo;
    const double bar = 4.0 * beat;
    const std::int32_t N = static_cast<std::int32_t>(std::llround(s.barCount * bar));
    const std::uint64_t F = source.frames.size();
    std::vector<StereoFrame> out(static_cast<std::size_t>(N), StereoFrame{0.0f, 0.0f});

    const tl::SectionOrder o = tl::sectionOrder(s);
    const float density = s.dials[0], grainSize = s.dials[1], position = s.dials[2], pitch = s.dials[3];
    const float reverse = s.dials[4], stretchDial = s.dials[5], attack = s.dials[6], release = s.dials[7];
    const float panSpread = s.dials[8], filter = s.dials[9];
    const double fbase = 140.0 * std::pow(132.0, static_cast<double>(filter));

    const bool stepStyle = s.style == 1 || s.style == 2;
    const int steps = s.style == 1 ? 16 : 32;
    // Caps stepped grains at just under two steps, so neighbours overlap but do not pile up: 11700
    // frames for 16 steps in a 96000-frame bar.
    const std::int64_t maxStep = static_cast<std::int64_t>(1.95 * bar / steps);
    const double detune = stepStyle ? 0.015 : 0.07;

    for (int b = 0; b < s.barCount; ++b) {
        std::uint64_t start, end;
        std::int64_t outStart, outEnd;
        const std::uint32_t sec = o[static_cast<std::size_t>(b)];
        if (s.mapped == 1) {
            // Multiplying before dividing makes each slice end where the next begins, with no
            // frame lost. Ten frames over four bars split at 0, 2, 5, 7 and 10.
            start = F * sec / static_cast<std::uint64_t>(s.barCount);
            end = F * (sec + 1) / static_cast<std::uint64_t>(s.barCount);
            outStart = std::llround(b * bar);
            outEnd = std::llround((b + 1) * bar);
        } else {
            start = 0;
            end = F;
            outStart = 0;
            outEnd = N;
        }
        const std::int64_t u = static_cast<std::int64_t>(end - start);
        const double ud = static_cast<double>(u);
        const std::int64_t outLen = outEnd - outStart;

        std::vector<std::int32_t> onsets;  // linear scan in place of bisection
        for (std::int32_t onset : source.onsets)
            if (onset >= static_cast<std::int64_t>(start) && onset < static_cast<std::int64_t>(end))
                onsets.push_back(onset);
        const std::int64_t c = static_cast<std::int64_t>(onsets.size());

        // A bar seed of zero means the bar falls back to the global seed; the bar index mixed in
        // below still gives such bars different states.
        const std::uint32_t bs =
            s.barSeeds[static_cast<std::size_t>(b)] != 0 ? s.barSeeds[static_cast<std::size_t>(b)] : s.seed;
        std::uint32_t U = tl::mix32(bs ^ ((static_cast<std::uint32_t>(b) + 1u) * 0xAD23BC81u) ^
                                    (static_cast<std::uint32_t>(s.style) * 0xA3755u));

        int count;
        if (stepStyle)
            count = steps;
        else
            count = static_cast<int>((s.style == 3 ? 26.0f : 40.0f) * density + 3.0f);

        for (int i = 0; i < count; ++i) {
            std::uint32_t V;
            double j;
            if (stepStyle) {
                if (i == 0) {
                    V = U;
                } else {
                    // The first step plays without a gate draw, so its state is U itself. Later
                    // steps spend one draw, and a rejected step advances by just that one. Density
                    // 0 still leaves a threshold of 0.08.
                    V = U + tl::GOLDEN;
                    if (tl::unitRandom(V) > density * 0.92f + 0.08f) {
                        U = V;
                        continue;
                    }
                }
                j = 0.0;
            } else {
                V = U + tl::GOLDEN;
                const float r2 = 2.0f * tl::unitRandom(V) - 1.0f;
                j = static_cast<double>(r2) * 0.37;
            }

            const double J = (j + static_cast<double>(i)) / static_cast<double>(count);
            const double T = (J + static_cast<double>(b)) * bar;
            const std::int64_t roundedT = static_cast<std::int32_t>(std::round(T));
            // The remainder keeps the sign of its operand, so outLen is added before the second
            // one. With a region of 96000 frames from 0, an onset jittered to -100 lands at 95900.
            const std::int64_t w0 = outStart + (((roundedT - outStart) % outLen) + outLen) % outLen;

            // Exponential dial: 0 gives 18 ms (864 frames) and 1 gives 1584 ms (76032 frames),
            // before the random spread of up to 29 percent either way.
            const double lengthMs = std::pow(88.0, static_cast<double>(grainSize)) * 18.0;
            const double lengthFrames = lengthMs * 48000.0 * 0.001;
            const double spread = 1.0 + 0.29 * static_cast<double>(2.0f * rnd(V, 1) - 1.0f);
            std::int64_t L = std::lround(lengthFrames * spread);
            if (stepStyle) L = std::min(L, maxStep);
            if (s.style == 3) L = static_cast<std::int64_t>(static_cast<double>(L) * 1.35);
            std::int64_t G;
            if (L < 96)
                G = 96;
            else
                G = std::min<std::int64_t>(L, N);

            // The dial covers -12 to +12 semitones, with 0.5 giving lround(12) - 12 = 0.
            int p = static_cast<int>(std::lroundf(pitch * 24.0f)) - 12;
            // One draw picks the interval, so the thresholds below are cumulative: 0.16 then 0.27
            // means 16 percent down an octave and 11 percent up.
            const float v2 = rnd(V, 2);
            if (s.style == 0 || s.style == 3) {
                if (v2 < 0.16f)
                    p += -12;
                else if (v2 < 0.27f)
                    p += 12;
            } else if (s.style == 1) {
                if (v2 < 0.1f) p += -12;
            } else {
                if (v2 < 0.17f)
                    p += 12;
                else if (v2 < 0.32f)
                    p += -12;
                else if (v2 < 0.48f)
                    p += 7;
            }

            const double exponent =
                (static_cast<double>(2.0f * rnd(V, 3) - 1.0f) * detune + static_cast<double>(p)) / 12.0;
            const double ratio = std::exp2(exponent);

            double base;
            if (s.mapped == 1)
                base = J * bar;
            else
                base = (J + static_cast<double>(b)) * bar;
            // Dial 0.25 gives a factor of 1; 0 gives 0.5, moving through the source twice as fast,
            // and 1 gives 8. Only the read position is scaled, so pitch is unaffected.
            const float stretch = std::exp2f(4.0f * stretchDial - 1.0f);
            base = base / static_cast<double>(stretch);
            double x = base - ud * std::floor(base / ud);

            const double scatter = static_cast<double>(2.0f * rnd(V, 5) - 1.0f) * ud * 0.5;
            x = static_cast<double>(position) * scatter + x;
            x = x - ud * std::floor(x / ud);

            double rate;
            if (reverse > rnd(V, 4)) {
                // A reversed grain starts at the far end of its span and reads back, covering the
                // same source material as the forward one.
                x = x + static_cast<double>(G) * ratio;
                rate = -ratio;
            } else {
                rate = ratio;
            }

            const double pi = 3.14159265358979323846;
            // Equal-power panning: no spread gives pi/4, where both gains are about 0.707, and
            // full spread reaches from 0 to pi/2.
            const double theta =
                (1.0 + static_cast<double>(2.0f * rnd(V, 6) - 1.0f) * static_cast<double>(panSpread)) * pi /
                4.0;
            float accent = 1.0f;
            if (stepStyle && i % 4 == 0) accent = 1.3f;
            const float level = accent * (0.57f + 0.43f * rnd(V, 7));
            const float gainL = static_cast<float>(static_cast<double>(level) * std::cos(theta));
            const float gainR = static_cast<float>(static_cast<double>(level) * std::sin(theta));

            const float attackLen = static_cast<float>(G) * 0.49f * attack;
            const float releaseLen = static_cast<float>(G) * 0.5f * release;
            // Ramps of 20 frames or fewer use a 20-frame slope, which avoids dividing by zero and
            // keeps a short fade when the dial is at 0.
            const float aSlope = attackLen > 20.0f ? 1.0f / attackLen : 0.05f;
            const float rSlope = releaseLen > 20.0f ? 1.0f / releaseLen : 0.05f;

            const double fc = std::min((0.67 + 0.64 * static_cast<double>(rnd(V, 8))) * fbase, 19500.0);
            const double a = std::exp(-2.0 * pi * fc / 48000.0);
            const float alpha = static_cast<float>(1.0 - a);
            // Moves past the eight draws common to all styles; style 2 below spends one or two
            // more. Changing these counts alters all later grains in the bar.
            std::uint32_t next = V + 8u * tl::GOLDEN;

            std::int64_t repeats = 1;
            if (s.style == 2) {
                if (rnd(V, 9) < 0.4f) {
                    repeats = static_cast<std::int64_t>(rnd(V, 10) * 3.0f) + 2;
                    next = V + 10u * tl::GOLDEN;
                } else {
                    next = V + 9u * tl::GOLDEN;
                }
            }
            const std::int64_t P = std::max<std::int64_t>(G / repeats, 24);

            if (c > 0) {
                const double wrapped = x - ud * std::floor(x / ud);
                // Picks an onset by proportion, not by distance: 0.6 of the way through a slice
                // with five onsets selects index 3. The minimum guards the top edge against
                // rounding.
                const std::int64_t q = std::min<std::int64_t>(
                    c - 1, static_cast<std::int64_t>((wrapped / ud) * static_cast<double>(c)));
                const double fromStart =
                    static_cast<double>(onsets[static_cast<std::size_t>(q)]) - static_cast<double>(start);
                // Replaces the read start so that the onset is reached 20 to 50 percent into each
                // repeat, later for longer attacks. Using the signed rate makes this hold for
                // reversed grains too.
                x = fromStart - (0.3 * static_cast<double>(attack) + 0.2) * static_cast<double>(P) * rate;
            }

            float yl = 0.0f, yr = 0.0f;
            for (std::int64_t k = 0; k < G; ++k) {
                const std::int64_t m = k % P;
                float inL, inR;
                if (u > 1) {
                    const double pos = static_cast<double>(m) * rate + x;
                    const double twoU = 2.0 * static_cast<double>(u - 1);
                    // Folds the position into a back-and-forth path so reads never jump at the
                    // slice edges. With u = 5 the period is 8: position 6 reads frame 2, and -1
                    // reads frame 1.
                    double q2 = pos - twoU * std::floor(pos / twoU);
                    if (q2 > static_cast<double>(u - 1)) q2 = twoU - q2;
                    if (q2 < 0.0) q2 = 0.0;
                    std::int64_t i0 = static_cast<std::int64_t>(q2);
                    // Keeps i0 + 1 inside the slice; at the very last frame the fraction becomes 1
                    // instead.
                    if (i0 > u - 2) i0 = u - 2;
                    const float frac = static_cast<float>(q2 - static_cast<double>(i0));
                    const StereoFrame f0 = source.frames[start + static_cast<std::uint64_t>(i0)];
                    const StereoFrame f1 = source.frames[start + static_cast<std::uint64_t>(i0) + 1];
                    inL = f0.left + (f1.left - f0.left) * frac;
                    inR = f0.right + (f1.right - f0.right) * frac;
                } else {
                    inL = source.frames[start].left;
                    inR = source.frames[start].right;
                }
                float e = static_cast<float>(m) * aSlope;
                e = std::min(e, 1.0f);
                e = std::min(e, static_cast<float>(P - 1 - m) * rSlope);
                // Fades the whole grain as well as each repeat, since G may not divide evenly by P
                // and the last repeat can be cut short.
                e = std::min(e, static_cast<float>(G - 1 - k) * rSlope);
                const float shape = (3.0f - 2.0f * e) * (e * e);
                // Filtering comes before the envelope, so the faded ends stay at zero whatever the
                // filter still holds.
                yl = yl + (inL - yl) * alpha;
                yr = yr + (inR - yr) * alpha;
                const std::int64_t w = outStart + (w0 - outStart + k) % outLen;
                out[static_cast<std::size_t>(w)].left += shape * (yl * gainL);
                out[static_cast<std::size_t>(w)].right += shape * (yr * gainR);
            }
            U = next;
        }

        // Fades both edges of a mapped bar to hide jumps between unrelated slices. This must
        // follow the grain loop, because wrapped grains can still write to the bar's start. A
        // single bar already loops onto itself.
        if (s.mapped == 1 && s.barCount >= 2) {
            for (int i = 0; i < 96; ++i) {
                const float h = static_cast<float>(i) / 96.0f;
                const float sh = (3.0f - 2.0f * h) * (h * h);
                out[static_cast<std::size_t>(outStart + i)].left *= sh;
                out[static_cast<std::size_t>(outStart + i)].right *= sh;
                out[static_cast<std::size_t>(outEnd - 1 - i)].left *= sh;
                out[static_cast<std::size_t>(outEnd - 1 - i)].right *= sh;
            }
        }
    }
    return out;
}

void effects(std::vector<StereoFrame>& frames, float d, float v, double beat) {
    const std::int64_t N = static_cast<std::int64_t>(frames.size());
    if (N == 0) return;
    if (d > 0.001f) {
        // The taps read this untouched copy, so echoes do not feed one another. Odd taps swap
        // channels, giving a ping-pong pattern at multiples of three quarters of a beat.
        const std::vector<StereoFrame> copy = frames;
        for (int t = 1; t <= 5; ++t) {
            const std::int64_t delta = std::lround(beat * 0.75 * t);
            const float g = std::pow(0.48f, static_cast<float>(t - 1)) * (d * 0.68f);
            for (std::int64_t i = 0; i < N; ++i) {
                const std::int64_t from = ((i - delta) % N + N) % N;
                const StereoFrame e = copy[static_cast<std::size_t>(from)];
                if (t % 2 == 1) {
                    frames[static_cast<std::size_t>(i)].left += g * e.right;
                    frames[static_cast<std::size_t>(i)].right += g * e.left;
                } else {
                    frames[static_cast<std::size_t>(i)].left += g * e.left;
                    frames[static_cast<std::size_t>(i)].right += g * e.right;
                }
            }
        }
    }
    if (v > 0.001f) {
        // The four-way sum and difference mix below doubles signal energy in amplitude terms, so
        // 0.5 restores unity. The remaining loop gain runs from 0.65 to 0.875, and staying below 1
        // makes the tail decay.
        const float fb = (0.225f * v + 0.65f) * 0.5f;
        const float wet = v * 0.32f;
        std::vector<float> A(1427, 0.0f), B(1867, 0.0f), C(2131, 0.0f), D(2683, 0.0f);
        std::size_t pA = 0, pB = 0, pC = 0, pD = 0;
        float xA = 0.0f, xB = 0.0f, xC = 0.0f, xD = 0.0f;
        // Negative indices run the end of the loop through the lines without writing, so frame 0
        // already carries the tail. Frames are read before being overwritten, so wet output is not
        // fed back in.
        for (std::int64_t i = -std::min<std::int64_t>(3 * N, 144000); i < N; ++i) {
            const StereoFrame in = frames[static_cast<std::size_t>(((i % N) + N) % N)];
            xA = xA + (A[pA] - xA) * 0.48f;
            xB = xB + (B[pB] - xB) * 0.48f;
            xC = xC + (C[pC] - xC) * 0.48f;
            xD = xD + (D[pD] - xD) * 0.48f;
            const float m0 = xC + xD, m1 = xA + xB, t0 = xC - xD, t1 = xA - xB;
            A[pA] = (m1 + m0) * fb + in.left;
            B[pB] = (t1 + t0) * fb + in.right;
            C[pC] = (m1 - m0) * fb - in.right;
            D[pD] = (t1 - t0) * fb + in.left;
            if (i >= 0) {
                frames[static_cast<std::size_t>(i)].left += (m0 + t1) * wet;
                frames[static_cast<std::size_t>(i)].right += (m1 - t0) * wet;
            }
            pA = (pA + 1) % A.size();
            pB = (pB + 1) % B.size();
            pC = (pC + 1) % C.size();
            pD = (pD + 1) % D.size();
        }
    }
}

std::vector<StereoFrame> render(const tl::Settings& s, const tl::Source& source) {
    std::vector<StereoFrame> frames = grains(s, source);
    effects(frames, s.dials[10], s.dials[11], 2880000.0 / s.tempo);
    const std::int64_t N = static_cast<std::int64_t>(frames.size());
    float peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel) {
        float xPrev = 0.0f, y = 0.0f;
        // Settles the DC-removing filter on up to 6000 frames from the loop's end, so its start-up
        // transient has died away before output is written.
        for (std::int64_t i = -std::min<std::int64_t>(N, 6000); i < N; ++i) {
            StereoFrame& f = frames[static_cast<std::size_t>(i < 0 ? i + N : i)];
            float& sample = channel == 0 ? f.left : f.right;
            // Copied because sample is a reference: xPrev must hold the input, not the filtered
            // value written below.
            const float x = sample;
            y = 0.99765f * y + (x - xPrev);
            xPrev = x;
            if (i >= 0) {
                sample = y;
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    double gain = 0.0;
    // Scales the louder channel's peak to 0.86, using one gain to preserve stereo balance: a peak
    // of 0.43 gives 2. Near-silent buffers keep a gain of 0 and come out as zeros, and the cap
    // limits amplification of very faint ones.
    if (peak > 1e-9) gain = std::min(0.86 / static_cast<double>(peak), 10000.0);
    for (StereoFrame& f : frames) {
        f.left = static_cast<float>(static_cast<double>(f.left) * gain);
        f.right = static_cast<float>(static_cast<double>(f.right) * gain);
    }
    return frames;
}

}  // namespace reference
