// The offline ping-pong delay and reverb applied to a freshly rendered, circular loop.
#pragma once

#include <span>

#include "engine/source.h"

namespace tl {

void applyTextureEffects(std::span<StereoFrame> frames, float delay, float reverb, double framesPerBeat);

}  // namespace tl
