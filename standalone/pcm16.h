// The 16-bit samples the audio device plays.
#pragma once

#include <cstdint>

// Full scale is +-32767: below -1 gives -32767, otherwise min(x, 1) x 32767 rounded to the
// nearest integer with halves away from zero; -32768 never occurs. NaN gives 0.
std::int16_t toPcm16(float sample);
