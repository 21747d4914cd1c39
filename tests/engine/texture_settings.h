// Settings of the textures that several engine tests render.
#pragma once

#include <cstddef>

#include "engine/settings.h"

namespace testing_textures {

// A style with its own default dials.
inline tl::Settings styled(int style, int bars = 4, double tempo = 122.0) {
    tl::Settings s;
    s.style = style;
    s.barCount = bars;
    s.tempo = tempo;
    s.dials = tl::styleDefaults[static_cast<std::size_t>(style)];
    return s;
}

// The most grain-frames a texture can have: 16 long bars full of the longest Drone grains.
inline tl::Settings heaviest() {
    tl::Settings s = styled(static_cast<int>(tl::Style::Drone), 16, 40.0);
    s.dials[static_cast<std::size_t>(tl::Dial::Density)] = 1.0f;
    s.dials[static_cast<std::size_t>(tl::Dial::GrainSize)] = 1.0f;
    return s;
}

}  // namespace testing_textures
