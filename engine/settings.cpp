/*
 * Decides whether a settings record can be rendered and turns dial values into display text.
 * isValid is the gate: renderTexture and the state loader both reject what it refuses, so later
 * code can index by style, bar and section without checking again.
 */
#include "engine/settings.h"

#include <cmath>
#include <cstdio>

#include "engine/number_text.h"

namespace tl {
namespace {

// Marks each section in a bit mask and fails on a repeat or an index out of range. For 4 bars, 2 0
// 3 1 passes and 2 0 2 1 fails. The limit of 16 bars keeps the shifts within 32 bits.
bool orderIsPermutation(const Settings& s) {
    if (s.orderCount != s.barCount || s.barCount < 1 || s.barCount > maxBars) return false;
    std::uint32_t seen = 0;
    for (int b = 0; b < s.orderCount; ++b) {
        const unsigned section = s.order[static_cast<std::size_t>(b)];
        if (section >= static_cast<unsigned>(s.orderCount) || (seen & (1u << section))) return false;
        seen |= 1u << section;
    }
    return true;
}

bool dialInRange(float v) {
    return std::isfinite(v) && !(v < 0.0f) && !(v > 1.0f);
}

bool isAllowedBarCount(std::int32_t n) {
    return n == 1 || n == 2 || n == 4 || n == 8 || n == 16;
}

}  // namespace

bool isValid(const Settings& s) {
    if (s.orderCount != 0 && !orderIsPermutation(s)) return false;
    for (float v : s.dials)
        if (!dialInRange(v)) return false;
    // The cast turns negative styles into large numbers, so one comparison covers both ends.
    if (static_cast<std::uint32_t>(s.style) > 3u) return false;
    if (!isAllowedBarCount(s.barCount)) return false;
    // Written so that NaN fails. The slowest tempo with 16 bars gives 4608000 frames, well within
    // 32 bits.
    if (!(s.tempo >= 40.0 && s.tempo <= 300.0)) return false;
    return s.seed >= 1 && s.seed <= 999999 && s.dialLocks <= 4095 && s.barLocks < 65536;
}

std::string dialDisplayText(int dial, float v) {
    switch (static_cast<Dial>(dial)) {
        case Dial::GrainSize:
            return fixedText(18.0 * std::pow(88.0, static_cast<double>(v)), 0) + " ms";
        case Dial::Pitch: {
            char text[16];
            // Rounds as the renderer does, so the text matches the transposition heard; the middle
            // shows "+0 st".
            std::snprintf(text, sizeof text, "%+d st", static_cast<int>(std::lroundf(24.0f * v)) - 12);
            return text;
        }
        case Dial::Stretch:
            return fixedText(static_cast<double>(std::exp2f(4.0f * v - 1.0f)), 2) + "\u00d7";
        case Dial::Filter: {
            const double hz = 140.0 * std::pow(132.0, static_cast<double>(v));
            return hz > 1000.0 ? fixedText(hz / 1000.0, 1) + " kHz" : fixedText(hz, 0) + " Hz";
        }
        default:
            return fixedText(static_cast<double>(100.0f * v), 0) + "%";
    }
}

std::int32_t loopFrameCount(const Settings& s) {
    return static_cast<std::int32_t>(std::llround(s.barCount * framesPerBar(s.tempo)));
}

}  // namespace tl
