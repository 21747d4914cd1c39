#include "standalone/pcm16.h"

#include <cmath>

std::int16_t toPcm16(float sample) {
    if (sample < -1.0f) return -32767;
    if (std::isnan(sample)) return 0;
    // The product of a float and 32767 is exact in double, so halves are exact halves.
    const double scaled = static_cast<double>(sample < 1.0f ? sample : 1.0f) * 32767.0;
    return static_cast<std::int16_t>(std::round(scaled));
}
