// A finished texture loop, shared read-only once rendered.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/settings.h"
#include "engine/source.h"

namespace tl {

struct Loop {
    Settings settings;
    SourceRef source;
    std::vector<StereoFrame> frames;
    Overview overview{};
    std::uint64_t generation = 0;
    float dryLevel = 1.0f;  // brings the plain source to a peak of 0.86, at most 3
};

using LoopRef = std::shared_ptr<const Loop>;

}  // namespace tl
