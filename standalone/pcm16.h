// The 16-bit samples the audio device plays.
#pragma once

#include <cmath>
#include <cstdint>

// Full scale is +-32767: below -1 gives -32767, otherwise min(x, 1) x 32767 rounded to the
// nearest integer with halves away from zero; -32768 never occurs. NaN gives 0. Inline and
// free of library calls so that a buffer's loop vectorises.
inline std::int16_t toPcm16(float sample) {
    float clamped = sample < -1.0f ? -1.0f : sample;
    clamped = clamped > 1.0f ? 1.0f : clamped;
    clamped = sample == sample ? clamped : 0.0f;
    // The product of a float and 32767 is exact in double and so is adding the signed half, so
    // the truncation rounds halves away from zero exactly.
    const double scaled = static_cast<double>(clamped) * 32767.0;
    return static_cast<std::int16_t>(static_cast<int>(scaled + std::copysign(0.5, scaled)));
}
