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

// The input of a conversion: frames appended in order, with margins around them that
// `convertTo48k` fills itself so that the filter never needs to clamp an index.
class ConverterInput {
  public:
    explicit ConverterInput(std::size_t capacity) {
        frames_.reserve(converterLead + capacity + converterTail);
        frames_.resize(converterLead);
    }
    void append(const StereoFrame* frames, std::size_t count) {
        frames_.insert(frames_.end(), frames, frames + count);
    }
    std::size_t count() const { return frames_.size() - converterLead - margins_; }
    // Sets the margins from the first and last frame; called once, after the last append.
    void fillMargins();
    const StereoFrame* data() const { return frames_.data() + converterLead; }

  private:
    std::vector<StereoFrame> frames_;
    std::size_t margins_ = 0;
};

// 512 phases x 32 taps, each phase normalised to unit gain; `ratio` is the input rate / 48 000.
std::vector<float> buildConverterTaps(double ratio);

// Output frame n sums taps(phase(n * ratio), l) x input[floor(n * ratio) + l - 15] for l = 0..31,
// in that order, in single precision. Appends `outputCount` frames to `output`.
void convertTo48k(ConverterInput& input, double ratio, std::size_t outputCount,
                  std::vector<StereoFrame>& output);

}  // namespace tl
