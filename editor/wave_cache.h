// The Pane's cache of waveform drawings and the keys they were built for.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "editor/wave_drawing.h"

namespace morvwin {

struct WaveCache {
    static constexpr int firstBarEntry = 16;

    std::array<WaveDrawing, 32> drawings;  // 0..15 source segments, 16..31 bars
    int sourceSegmentCount = 0;
    // Weak, so that a replaced source is never kept alive by the editor.
    std::weak_ptr<const tl::Source> source;
    int barCount = 0;
    std::uint64_t loopGeneration = 0;
    // The display scale each set was built for: its column counts follow the drawn width.
    double sourceScale = 1.0;
    double barScale = 1.0;
};

}  // namespace morvwin
