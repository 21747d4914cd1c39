#include "engine/effects.h"

#include <smmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// Both effects are written with SSE, but every lane performs exactly the single-precision operation of
// the per-frame, per-channel algorithm, in the same order, so the results are bit-identical to it.

namespace tl {
namespace {

constexpr float effectThreshold = 0.001f;
constexpr int delayTaps = 5;

struct Tap {
    std::int64_t lag;  // frames, reduced modulo the loop length
    float gain;
    bool crossed;  // left output takes the right input and vice versa
};

__m128 echo(const StereoFrame* frame, bool crossed) {
    const __m128 v = _mm_loadu_ps(&frame->left);
    return crossed ? _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)) : v;
}

__m128 echoOne(const StereoFrame* frame, bool crossed) {
    const __m128 v = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(frame)));
    return crossed ? _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)) : v;
}

// Adds the five echoes to output frames [first, end), taking frame i of tap t from sources[t] + (i - first).
void addEchoes(StereoFrame* frames, std::int64_t first, std::int64_t end,
               const std::array<Tap, delayTaps>& taps,
               const std::array<const StereoFrame*, delayTaps>& sources) {
    __m128 gains[delayTaps];
    for (int t = 0; t < delayTaps; ++t) gains[t] = _mm_set1_ps(taps[t].gain);
    // Backwards through the region: a source frame before the output frame is read while still dry.
    std::int64_t j = end - first;
    for (; j >= 2; j -= 2) {
        float* out = &frames[first + j - 2].left;
        __m128 sum = _mm_loadu_ps(out);
        for (int t = 0; t < delayTaps; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(gains[t], echo(sources[t] + j - 2, taps[t].crossed)));
        _mm_storeu_ps(out, sum);
    }
    if (j == 1) {
        double* out = reinterpret_cast<double*>(&frames[first]);
        __m128 sum = _mm_castpd_ps(_mm_load_sd(out));
        for (int t = 0; t < delayTaps; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(gains[t], echoOne(sources[t], taps[t].crossed)));
        _mm_store_sd(out, _mm_castps_pd(sum));
    }
}

// The same per frame as addEchoes, for `count` frames of a separate output: out[i] = in[i] plus the
// echoes, tap t reading sources[t] + i.
void addEchoesTo(const StereoFrame* in, StereoFrame* out, std::int64_t count,
                 const std::array<Tap, delayTaps>& taps,
                 const std::array<const StereoFrame*, delayTaps>& sources) {
    __m128 gains[delayTaps];
    for (int t = 0; t < delayTaps; ++t) gains[t] = _mm_set1_ps(taps[t].gain);
    std::int64_t j = 0;
    for (; j + 2 <= count; j += 2) {
        __m128 sum = _mm_loadu_ps(&in[j].left);
        for (int t = 0; t < delayTaps; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(gains[t], echo(sources[t] + j, taps[t].crossed)));
        _mm_storeu_ps(&out[j].left, sum);
    }
    if (j < count) {
        __m128 sum = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in + j)));
        for (int t = 0; t < delayTaps; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(gains[t], echoOne(sources[t] + j, taps[t].crossed)));
        _mm_store_sd(reinterpret_cast<double*>(out + j), _mm_castps_pd(sum));
    }
}

struct DelayLine {
    std::array<Tap, delayTaps> taps;
    std::int64_t longestLag = 0;
    // Regions between the lags, where each tap reads without wrapping around the loop's end.
    std::array<std::int64_t, delayTaps + 2> bounds;

    DelayLine(std::int64_t n, float delay, double framesPerBeat) {
        for (int t = 1; t <= delayTaps; ++t) {
            const std::int64_t lag = std::lround(framesPerBeat * 0.75 * t) % n;
            const float gain = std::pow(0.48f, static_cast<float>(t - 1)) * (delay * 0.68f);
            taps[t - 1] = {lag, gain, (t & 1) != 0};
            longestLag = std::max(longestLag, lag);
            bounds[t - 1] = lag;
        }
        bounds[delayTaps] = 0;
        bounds[delayTaps + 1] = n;
        std::sort(bounds.begin(), bounds.end());
    }
};

// Five dotted-eighth echoes of the dry loop, alternating sides, wrapping around the loop. The frames
// are processed from the end backwards, so every echo source before its output frame is still dry in
// place; only the wrapped sources at the loop's end, overwritten first, are read from a copy.
void applyPingPongDelay(std::span<StereoFrame> frames, float delay, double framesPerBeat) {
    const std::int64_t n = static_cast<std::int64_t>(frames.size());
    const DelayLine line(n, delay, framesPerBeat);
    const std::vector<StereoFrame> dryEnd(frames.end() - line.longestLag, frames.end());
    for (int r = delayTaps; r >= 0; --r) {
        const std::int64_t first = line.bounds[r];
        const std::int64_t end = line.bounds[r + 1];
        if (first == end) continue;
        std::array<const StereoFrame*, delayTaps> sources;
        for (int t = 0; t < delayTaps; ++t) {
            const std::int64_t lag = line.taps[t].lag;
            sources[t] = first >= lag ? frames.data() + (first - lag)
                                      : dryEnd.data() + (first - lag + line.longestLag);
        }
        addEchoes(frames.data(), first, end, line.taps, sources);
    }
}

// A four-line feedback delay network. The lines A, B, C and D (1427, 1867, 2131 and 2683 frames) share
// one ring of four-lane rows: each step writes one row, and line t reads its lane from the row written
// exactly its length earlier. Lanes hold A, B, C, D throughout.
class Reverb {
  public:
    Reverb(float reverb)
        : feedback_(_mm_set1_ps((0.225f * reverb + 0.65f) * 0.5f)), wet_(_mm_set1_ps(reverb * 0.32f)) {}

    // Frames before the write or one of the reads wraps around the ring.
    std::int64_t untilWrap() const {
        std::int64_t frames = ringRows - write_;
        for (int t = 0; t < 4; ++t) frames = std::min(frames, ringRows - readRow(t));
        return frames;
    }

    // Runs `count` input frames through the network; with `out`, adds the wet signal to it.
    template <bool addWet>
    void run(const StereoFrame* in, StereoFrame* out, std::int64_t count) {
        float* const row = &ring_[0][0];
        float* const written = row + 4 * write_;
        const float* const a = row + 4 * readRow(0);
        const float* const b = row + 4 * readRow(1);
        const float* const c = row + 4 * readRow(2);
        const float* const d = row + 4 * readRow(3);
        const __m128 smoothing = _mm_set1_ps(0.48f);
        const __m128 negateThird = _mm_setr_ps(0.0f, 0.0f, -0.0f, 0.0f);
        __m128 x = damped_;
        for (std::int64_t i = 0; i < count; ++i) {
            // Lane t of the row that line t wrote its length ago.
            const __m128 ab = _mm_blend_ps(_mm_load_ps(a + 4 * i), _mm_load_ps(b + 4 * i), 0b0010);
            const __m128 cd = _mm_blend_ps(_mm_load_ps(c + 4 * i), _mm_load_ps(d + 4 * i), 0b1000);
            x = _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(_mm_blend_ps(ab, cd, 0b1100), x), smoothing));
            const __m128 swapped = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
            const __m128 sums = _mm_add_ps(x, swapped);                       // m1, m1, m0, m0
            const __m128 diffs = _mm_sub_ps(swapped, x);                      // -t1, t1, -t0, t0
            const __m128 v = _mm_blend_ps(sums, diffs, 0b1010);               // m1, t1, m0, t0
            const __m128 vs = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2));  // m0, t0, m1, t1
            const __m128 mixed = _mm_blend_ps(_mm_add_ps(v, vs), _mm_sub_ps(vs, v), 0b1100);
            // l, r, -r, l: subtracting r is adding -r exactly.
            const __m128 frame = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(in + i)));
            const __m128 feed =
                _mm_xor_ps(_mm_shuffle_ps(frame, frame, _MM_SHUFFLE(0, 1, 1, 0)), negateThird);
            _mm_store_ps(written + 4 * i, _mm_add_ps(_mm_mul_ps(mixed, feedback_), feed));
            if constexpr (addWet) {
                // m0 + t1 and m1 + (-t0), the latter being m1 - t0 exactly.
                const __m128 terms = _mm_shuffle_ps(sums, diffs, _MM_SHUFFLE(2, 1, 0, 2));  // m0, m1, t1, -t0
                const __m128 wet = _mm_mul_ps(_mm_add_ps(terms, _mm_movehl_ps(terms, terms)), wet_);
                double* o = reinterpret_cast<double*>(out + i);
                _mm_store_sd(o, _mm_castps_pd(_mm_add_ps(_mm_castpd_ps(_mm_load_sd(o)), wet)));
            }
        }
        damped_ = x;
        write_ += count;
        if (write_ == ringRows) write_ = 0;
    }

  private:
    static constexpr std::int64_t ringRows = 2684;  // one more than the longest line
    static constexpr std::array<std::int64_t, 4> lengths = {1427, 1867, 2131, 2683};

    std::int64_t readRow(int line) const {
        const std::int64_t row = write_ - lengths[static_cast<std::size_t>(line)];
        return row < 0 ? row + ringRows : row;
    }

    alignas(16) float ring_[ringRows][4] = {};
    std::int64_t write_ = 0;
    __m128 damped_ = _mm_setzero_ps();
    __m128 feedback_;
    __m128 wet_;
};

}  // namespace

// Runs the network over the loop with a pre-roll taken from the loop itself, so that the tail at the
// loop's start is already built up.
bool applyReverb(std::span<StereoFrame> frames, float reverb, FramesReady ready, void* context) {
    const std::int64_t n = static_cast<std::int64_t>(frames.size());
    Reverb network(reverb);
    const std::int64_t preRoll = std::min<std::int64_t>(3 * n, 144000);
    std::int64_t index = ((-preRoll) % n + n) % n;
    for (std::int64_t left = preRoll; left > 0;) {
        const std::int64_t count = std::min({left, n - index, network.untilWrap()});
        if (ready != nullptr && !ready(context, index, index + count, false)) return false;
        network.run<false>(frames.data() + index, nullptr, count);
        left -= count;
        index += count;
        if (index == n) index = 0;
    }
    for (std::int64_t i = 0; i < n;) {
        const std::int64_t count = std::min(n - i, network.untilWrap());
        if (ready != nullptr && !ready(context, i, i + count, true)) return false;
        network.run<true>(frames.data() + i, frames.data() + i, count);
        i += count;
    }
    return true;
}

bool isAudible(float effect) {
    return effect > effectThreshold;
}

void writeDelayed(std::span<const StereoFrame> dry, std::span<StereoFrame> out, float delay,
                  double framesPerBeat, std::int64_t first, std::int64_t end) {
    const std::int64_t n = static_cast<std::int64_t>(dry.size());
    const DelayLine line(n, delay, framesPerBeat);
    for (int r = 0; r <= delayTaps; ++r) {
        const std::int64_t from = std::max(first, line.bounds[r]);
        const std::int64_t to = std::min(end, line.bounds[r + 1]);
        if (from >= to) continue;
        std::array<const StereoFrame*, delayTaps> sources;
        for (int t = 0; t < delayTaps; ++t) {
            const std::int64_t lag = line.taps[t].lag;
            sources[t] = dry.data() + (from >= lag ? from - lag : from - lag + n);
        }
        addEchoesTo(dry.data() + from, out.data() + from, to - from, line.taps, sources);
    }
}

void applyTextureEffects(std::span<StereoFrame> frames, float delay, float reverb, double framesPerBeat) {
    if (frames.empty()) return;
    if (isAudible(delay)) applyPingPongDelay(frames, delay, framesPerBeat);
    if (isAudible(reverb)) applyReverb(frames, reverb);
}

}  // namespace tl
