#include "audiofile/rate_converter.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tl {
namespace {

constexpr double pi = 3.14159265358979323846;

struct Step {
    std::size_t first;  // input index of tap 0, relative to the margin start
    int phase;
};

// `last` bounds the index so that a caller's wrong count can never read past the margins.
Step stepAt(std::size_t n, double ratio, std::size_t last) {
    const double p = static_cast<double>(n) * ratio;
    const double whole = std::floor(p);
    const int phase = std::min(static_cast<int>((p - whole) * converterPhases), converterPhases - 1);
    return {std::min(static_cast<std::size_t>(whole), last), phase};
}

// Two output frames per register: lanes (left n, right n, left n+1, right n+1). Each lane adds its
// 32 products in tap order, exactly as the scalar sum would.
inline __m128 loadPairs(const float* a, const float* b) {
    const __m128 low = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a));
    return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(b));
}

inline void storePairs(__m128 v, StereoFrame* a, StereoFrame* b) {
    _mm_storel_pi(reinterpret_cast<__m64*>(a), v);
    _mm_storeh_pi(reinterpret_cast<__m64*>(b), v);
}

}  // namespace

void ConverterInput::fillMargins() {
    const std::size_t n = count();
    const StereoFrame first = frames_[converterLead];
    const StereoFrame last = frames_[converterLead + n - 1];
    std::fill(frames_.begin(), frames_.begin() + converterLead, first);
    frames_.resize(converterLead + n + converterTail, last);
    margins_ = converterTail;
}

std::vector<float> buildConverterTaps(double ratio) {
    std::vector<float> taps(static_cast<std::size_t>(converterPhases) * converterTaps);
    const double cutoff = 0.97 * std::min(1.0 / ratio, 1.0);
    for (int k = 0; k < converterPhases; ++k) {
        float* phase = taps.data() + static_cast<std::size_t>(k) * converterTaps;
        double sum = 0.0;
        for (int l = 0; l < converterTaps; ++l) {
            const double t = static_cast<double>(l - 15) - k / 512.0;
            const double x = pi * t;
            const double y = cutoff * x;
            const double sinc = y == 0.0 ? 1.0 : std::sin(y) / y;
            phase[l] = static_cast<float>(((0.5 + 0.5 * std::cos(x / 16.0)) * cutoff) * sinc);
            sum += phase[l];
        }
        const float gain = static_cast<float>(sum);
        for (int l = 0; l < converterTaps; ++l) phase[l] /= gain;
    }
    return taps;
}

namespace {

struct Kernel {
    const float* in;       // the clamped frame for index -15; a step's `first` indexes from here
    const float* tapBase;  // paired taps, 64 floats per phase
    double ratio;
    std::size_t last;
    // Consecutive output frames differ in phase by one of two steps (the fraction of the ratio,
    // in 512ths, rounded down or up). For each step and first phase, the taps of both frames
    // interleaved as (a, a, b, b), 128 floats: one load per tap for a register.
    std::array<int, 2> phaseSteps;
    const float* twinTaps;

    Step step(std::size_t n) const { return stepAt(n, ratio, last); }
    const float* taps(const Step& s) const {
        return tapBase + 2 * converterTaps * static_cast<std::size_t>(s.phase);
    }
    const float* frames(const Step& s) const { return in + 2 * s.first; }

    StereoFrame one(std::size_t n) const {
        const Step s = step(n);
        const float* tap = taps(s);
        const float* x = frames(s);
        float left = 0.0f, right = 0.0f;
        for (int l = 0; l < converterTaps; ++l) {
            left += tap[2 * l] * x[2 * l];
            right += tap[2 * l + 1] * x[2 * l + 1];
        }
        return {left, right};
    }
};

// Output frames [first, first + count) into `output`, eight at a time, two per register.
void convertRange(const Kernel& k, std::size_t first, std::size_t count, StereoFrame* output) {
    constexpr std::size_t group = 8;
    // Between 0.5 and 1 the input advances by 0 or 1 frame per output frame, mostly by 1. The fast
    // kernel needs every register's two frames to read neighbouring windows; when a repeat falls
    // inside a register, one frame is done alone so that the repeat falls between registers.
    const bool realign = k.ratio > 0.5 && k.ratio < 1.0;
    std::size_t n = 0;
    while (n + group <= count) {
        const float* t[group];
        const float* x[group];
        int phases[group];
        for (std::size_t g = 0; g < group; ++g) {
            const Step s = k.step(first + n + g);
            t[g] = k.taps(s);
            x[g] = k.frames(s);
            phases[g] = s.phase;
        }
        __m128 acc0 = _mm_setzero_ps(), acc1 = _mm_setzero_ps(), acc2 = _mm_setzero_ps(),
               acc3 = _mm_setzero_ps();
        const bool neighbours = x[1] == x[0] + 2 && x[3] == x[2] + 2 && x[5] == x[4] + 2 && x[7] == x[6] + 2;
        const float* twins[4] = {};
        bool twinned = neighbours;
        for (std::size_t r = 0; r < 4 && twinned; ++r) {
            const int a = phases[2 * r], b = phases[2 * r + 1];
            const int stepped = (b - a) & (converterPhases - 1);
            const int which = stepped == k.phaseSteps[0] ? 0 : stepped == k.phaseSteps[1] ? 1 : -1;
            twinned = which >= 0;
            twins[r] = k.twinTaps +
                       (static_cast<std::size_t>(which) * converterPhases + static_cast<std::size_t>(a)) * 4 *
                           converterTaps;
        }
        if (twinned) {
            for (int l = 0; l < converterTaps; ++l) {
                const int o = 2 * l, q = 4 * l;
                acc0 = _mm_add_ps(acc0, _mm_mul_ps(_mm_loadu_ps(twins[0] + q), _mm_loadu_ps(x[0] + o)));
                acc1 = _mm_add_ps(acc1, _mm_mul_ps(_mm_loadu_ps(twins[1] + q), _mm_loadu_ps(x[2] + o)));
                acc2 = _mm_add_ps(acc2, _mm_mul_ps(_mm_loadu_ps(twins[2] + q), _mm_loadu_ps(x[4] + o)));
                acc3 = _mm_add_ps(acc3, _mm_mul_ps(_mm_loadu_ps(twins[3] + q), _mm_loadu_ps(x[6] + o)));
            }
        } else if (neighbours) {
        } else if (realign) {
            output[n] = k.one(first + n);
            ++n;
            continue;
        } else {
            for (int l = 0; l < converterTaps; ++l) {
                const int o = 2 * l;
                acc0 = _mm_add_ps(acc0,
                                  _mm_mul_ps(loadPairs(t[0] + o, t[1] + o), loadPairs(x[0] + o, x[1] + o)));
                acc1 = _mm_add_ps(acc1,
                                  _mm_mul_ps(loadPairs(t[2] + o, t[3] + o), loadPairs(x[2] + o, x[3] + o)));
                acc2 = _mm_add_ps(acc2,
                                  _mm_mul_ps(loadPairs(t[4] + o, t[5] + o), loadPairs(x[4] + o, x[5] + o)));
                acc3 = _mm_add_ps(acc3,
                                  _mm_mul_ps(loadPairs(t[6] + o, t[7] + o), loadPairs(x[6] + o, x[7] + o)));
            }
        }
        storePairs(acc0, output + n, output + n + 1);
        storePairs(acc1, output + n + 2, output + n + 3);
        storePairs(acc2, output + n + 4, output + n + 5);
        storePairs(acc3, output + n + 6, output + n + 7);
        n += group;
    }
    for (; n < count; ++n) output[n] = k.one(first + n);
}

}  // namespace

void convertTo48k(ConverterInput& input, double ratio, std::size_t outputCount,
                  std::vector<StereoFrame>& output) {
    input.fillMargins();
    const std::vector<float> taps = buildConverterTaps(ratio);
    // Each tap stored twice so that one 64-bit load gives the pair that scales a stereo frame.
    std::vector<float> pairedTaps(taps.size() * 2);
    for (std::size_t i = 0; i < taps.size(); ++i) pairedTaps[2 * i] = pairedTaps[2 * i + 1] = taps[i];
    const double fraction = ratio - std::floor(ratio);
    const int step = std::min(static_cast<int>(fraction * converterPhases), converterPhases - 1);
    const std::array<int, 2> phaseSteps = {step, (step + 1) & (converterPhases - 1)};
    std::vector<float> twinTaps(2 * converterPhases * 4 * converterTaps);
    for (std::size_t which = 0; which < 2; ++which)
        for (int a = 0; a < converterPhases; ++a) {
            const int b = (a + phaseSteps[which]) & (converterPhases - 1);
            float* twin =
                twinTaps.data() + (which * converterPhases + static_cast<std::size_t>(a)) * 4 * converterTaps;
            for (int l = 0; l < converterTaps; ++l) {
                const float ta = taps[static_cast<std::size_t>(a * converterTaps + l)];
                const float tb = taps[static_cast<std::size_t>(b * converterTaps + l)];
                twin[4 * l] = twin[4 * l + 1] = ta;
                twin[4 * l + 2] = twin[4 * l + 3] = tb;
            }
        }
    const Kernel kernel{reinterpret_cast<const float*>(input.data() - converterLead),
                        pairedTaps.data(),
                        ratio,
                        input.count(),
                        phaseSteps,
                        twinTaps.data()};
    // Converted in chunks through a small buffer, so that the output is written only once.
    constexpr std::size_t chunk = 512;
    std::array<StereoFrame, chunk> frames;
    output.reserve(output.size() + outputCount);
    for (std::size_t first = 0; first < outputCount; first += chunk) {
        const std::size_t count = std::min(chunk, outputCount - first);
        convertRange(kernel, first, count, frames.data());
        output.insert(output.end(), frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(count));
    }
}

}  // namespace tl
