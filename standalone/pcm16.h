// The 16-bit samples the audio device plays.
#pragma once

#include <cstdint>

// Full scale is +-32767: below -1 gives -32767, otherwise min(x, 1) x 32767 rounded to the
// nearest integer with halves away from zero; -32768 never occurs. NaN gives 0. Inline and
// free of library calls so that a buffer's loop vectorises.
inline std::int16_t toPcm16(float sample) {
    const double x = sample;
    double clamped = x < -1.0 ? -1.0 : x;
    clamped = clamped > 1.0 ? 1.0 : clamped;
    clamped = x == x ? clamped : 0.0;
    // The product of a float and 32767 is exact in double and so is adding the half, so the
    // truncation rounds halves away from zero exactly.
    const int rounded = static_cast<int>((clamped < 0.0 ? -clamped : clamped) * 32767.0 + 0.5);
    return static_cast<std::int16_t>(clamped < 0.0 ? -rounded : rounded);
}
