// Renders a settings snapshot and its source into a finished, seamless loop.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/loop.h"

namespace tl {

// Nothing when the settings are invalid, the source is missing or shorter than the bar count, or
// when `liveGeneration` is given and moves away from `generation` (checked once per bar).
LoopRef renderTexture(const Settings& settings, const SourceRef& source, std::uint64_t generation,
                      const std::atomic<std::uint64_t>* liveGeneration = nullptr);

// The same loop with its bars and effects rendered on the calling thread (only the overview's
// independent pieces may be helped), for callers that run many renders at once on the shared helpers.
LoopRef renderTextureOnThisThread(const Settings& settings, const SourceRef& source, std::uint64_t generation,
                                  const std::atomic<std::uint64_t>* liveGeneration = nullptr);

}  // namespace tl
