// A deliberately plain, step-by-step texture render: one loop per step, no precomputation, no
// shortcuts. The engine's renderer must reproduce it bit for bit, however it is optimised.
#pragma once

#include <vector>

#include "engine/settings.h"
#include "engine/source.h"

namespace reference {

// The grains of every bar with their join fades, before the effects.
std::vector<tl::StereoFrame> grains(const tl::Settings& settings, const tl::Source& source);

void effects(std::vector<tl::StereoFrame>& frames, float delay, float reverb, double beat);

// Grains, effects, DC removal and normalisation.
std::vector<tl::StereoFrame> render(const tl::Settings& settings, const tl::Source& source);

}  // namespace reference
