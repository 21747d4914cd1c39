// The offline ping-pong delay and reverb applied to a freshly rendered, circular loop.
#pragma once

#include <cstdint>
#include <span>

#include "engine/source.h"

namespace tl {

void applyTextureEffects(std::span<StereoFrame> frames, float delay, float reverb, double framesPerBeat);

// The two effects separately, for a render that spreads the delay over threads. Together they give
// exactly what applyTextureEffects gives.
// A dial at or below 0.001 leaves the loop untouched.
bool isAudible(float effect);
// Frames [first, end) of `out` become the frame of `dry` plus its echoes, all read from `dry`, the
// whole loop before the delay; `out` must not overlap it.
void writeDelayed(std::span<const StereoFrame> dry, std::span<StereoFrame> out, float delay,
                  double framesPerBeat, std::int64_t first, std::int64_t end);
// Called before the reverb reads frames [first, end), `writing` them in its main pass (every frame before
// `first` is then final): returns when they are ready, or false to stop.
using FramesReady = bool (*)(void* context, std::int64_t first, std::int64_t end, bool writing);
// In place, after the delay; only for an audible dial. With `ready`, the reverb can follow a delay that
// is still being written; false when `ready` stopped it.
bool applyReverb(std::span<StereoFrame> frames, float reverb, FramesReady ready = nullptr,
                 void* context = nullptr);

}  // namespace tl
