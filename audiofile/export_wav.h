// The exported WAV file: stereo 24-bit PCM at 48 kHz with the Dry/Wet blend, Output level and dither.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/loop.h"

namespace tl {

inline constexpr std::uint32_t ditherStart = 6481;
inline constexpr std::size_t exportHeaderBytes = 44;

// Appends 24-bit little-endian samples with triangular dither of +-0.95 LSB. The counter is
// advanced for every sample, silent ones included, so that the noise depends only on the position.
class Pcm24DitherWriter {
  public:
    Pcm24DitherWriter(std::uint32_t& ditherCounter, std::vector<std::uint8_t>& bytes)
        : counter_(ditherCounter), bytes_(bytes) {}
    // A sample in the nominal range -1..1; values beyond it clip, NaN is written as 0.
    void put(float sample);

  private:
    std::uint32_t& counter_;
    std::vector<std::uint8_t>& bytes_;
};

// The complete file of the loop's N frames: a 44-byte header and 6 N bytes of audio. `mix` is the
// Dry/Wet value (1 = loop only), `output` the Output amplitude whose square is the gain.
std::vector<std::uint8_t> encodeExportWav(const Loop& loop, double mix, double output);

}  // namespace tl
