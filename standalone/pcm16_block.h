// One device buffer of the standalone engine's playback: 512 frames, rendered and converted.
#pragma once

#include <cstdint>
#include <span>

#include "engine/playback.h"

namespace tl {
class Engine;
}

inline constexpr int pcm16BlockFrames = tl::standaloneBlockFrames;
inline constexpr int pcm16BlockSamples = 2 * pcm16BlockFrames;

// Renders the next block with no notes and an empty transport and writes it as interleaved
// 16-bit stereo, left first. Allocates nothing.
void renderPcm16Block(tl::Engine& engine, std::span<std::int16_t, pcm16BlockSamples> out);
