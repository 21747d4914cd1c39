// Windowed-sinc polyphase conversion of decoded sample frames to the engine's 48 kHz.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/source.h"

namespace tl {

inline constexpr int converterPhases = 512;
inline constexpr int converterTaps = 32;
// Input frames the filter reads before and after the current one (indices clamp at both ends).
inline constexpr std::size_t converterLead = 15;
inline constexpr std::size_t converterTail = 17;

// The input of a conversion: `count` frames at `data()`, with margins around them that
// `convertTo48k` fills itself so that the filter never needs to clamp an index.
class ConverterInput {
  public:
    explicit ConverterInput(std::size_t count)
        : count_(count), frames_(converterLead + count + converterTail) {}
    StereoFrame* data() { return frames_.data() + converterLead; }
    const StereoFrame* data() const { return frames_.data() + converterLead; }
    std::size_t count() const { return count_; }
    void fillMargins();

  private:
    std::size_t count_;
    std::vector<StereoFrame> frames_;
};

// 512 phases x 32 taps, each phase normalised to unit gain; `ratio` is the input rate / 48 000.
std::vector<float> buildConverterTaps(double ratio);

// Output frame n sums taps(phase(n * ratio), l) x input[floor(n * ratio) + l - 15] for l = 0..31,
// in that order, in single precision. Writes `outputCount` frames to `output`.
void convertTo48k(ConverterInput& input, double ratio, StereoFrame* output, std::size_t outputCount);

}  // namespace tl
