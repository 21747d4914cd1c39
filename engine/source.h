// The decoded source sample that textures are made from, immutable once analysed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tl {

struct StereoFrame {
    float left;
    float right;
};

inline constexpr int overviewBuckets = 768;
inline constexpr std::size_t minSourceFrames = 64;
inline constexpr std::size_t maxSourceFrames = 1440000;  // 30 s at 48 kHz

// Per bucket the largest absolute left and right sample.
using Overview = std::array<StereoFrame, overviewBuckets>;

struct Source {
    std::string name;
    std::vector<StereoFrame> frames;
    Overview overview{};
    std::vector<std::int32_t> onsets;
    bool truncated = false;
};

using SourceRef = std::shared_ptr<const Source>;

// Fills `overview` from `frames`; bucket i always covers at least frame floor(N*i/768).
void buildOverview(const std::vector<StereoFrame>& frames, Overview& overview);
// Buckets [first, end) of the overview of `frames`, for building it in pieces.
void buildOverviewBuckets(std::span<const StereoFrame> frames, Overview& buckets, int first, int end);

// Checks, normalises and analyses freshly filled frames; false means the source is unusable.
bool analyseSource(Source& source);

SourceRef makeGlassMallet();

// The one built-in "Glass garden" source of the process, created on first use.
const SourceRef& builtInSource();

}  // namespace tl
