#include "engine/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tl {
namespace {

constexpr float effectThreshold = 0.001f;

// Five dotted-eighth echoes taken from the dry loop, alternating sides, wrapping around the loop.
void applyPingPongDelay(std::span<StereoFrame> frames, float delay, double framesPerBeat) {
    const std::int64_t n = static_cast<std::int64_t>(frames.size());
    const std::vector<StereoFrame> dry(frames.begin(), frames.end());
    for (int tap = 1; tap <= 5; ++tap) {
        const std::int64_t lag = std::lround(framesPerBeat * 0.75 * tap);
        const float gain = std::pow(0.48f, static_cast<float>(tap - 1)) * (delay * 0.68f);
        const bool crossed = (tap & 1) != 0;
        const std::int64_t lagInLoop = lag % n;
        std::int64_t read = lagInLoop == 0 ? 0 : n - lagInLoop;
        for (std::int64_t i = 0; i < n; ++i) {
            const StereoFrame echo = dry[static_cast<std::size_t>(read)];
            StereoFrame& out = frames[static_cast<std::size_t>(i)];
            out.left += gain * (crossed ? echo.right : echo.left);
            out.right += gain * (crossed ? echo.left : echo.right);
            if (++read == n) read = 0;
        }
    }
}

template <int length>
struct ReverbLine {
    float samples[length] = {};
    int position = 0;
    float damped = 0.0f;

    float read() {
        damped = damped + (samples[position] - damped) * 0.48f;
        return damped;
    }
    void write(float value) {
        samples[position] = value;
        if (++position == length) position = 0;
    }
};

// A four-line feedback delay network run over the loop with a pre-roll taken from the loop itself,
// so that the tail at the loop's start is already built up.
void applyReverb(std::span<StereoFrame> frames, float reverb) {
    const std::int64_t n = static_cast<std::int64_t>(frames.size());
    const float feedback = (0.225f * reverb + 0.65f) * 0.5f;
    const float wet = reverb * 0.32f;
    ReverbLine<1427> a;
    ReverbLine<1867> b;
    ReverbLine<2131> c;
    ReverbLine<2683> d;
    const std::int64_t preRoll = std::min<std::int64_t>(3 * n, 144000);
    for (std::int64_t i = -preRoll; i < n; ++i) {
        const StereoFrame in = frames[static_cast<std::size_t>((i % n + n) % n)];
        const float xa = a.read();
        const float xb = b.read();
        const float xc = c.read();
        const float xd = d.read();
        const float m0 = xc + xd;
        const float m1 = xa + xb;
        const float t0 = xc - xd;
        const float t1 = xa - xb;
        a.write((m1 + m0) * feedback + in.left);
        b.write((t1 + t0) * feedback + in.right);
        c.write((m1 - m0) * feedback - in.right);
        d.write((t1 - t0) * feedback + in.left);
        if (i >= 0) {
            StereoFrame& out = frames[static_cast<std::size_t>(i)];
            out.left += (m0 + t1) * wet;
            out.right += (m1 - t0) * wet;
        }
    }
}

}  // namespace

void applyTextureEffects(std::span<StereoFrame> frames, float delay, float reverb, double framesPerBeat) {
    if (frames.empty()) return;
    if (delay > effectThreshold) applyPingPongDelay(frames, delay, framesPerBeat);
    if (reverb > effectThreshold) applyReverb(frames, reverb);
}

}  // namespace tl
