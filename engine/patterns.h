// The seeded hash generator and the bar-to-section order of a texture.
#pragma once

#include <array>
#include <cstdint>

#include "engine/settings.h"

namespace tl {

inline constexpr std::uint32_t GOLDEN = 0x9E3779B9u;

// The lowbias32 integer hash; every random decision of the engine hashes an advanced state.
constexpr std::uint32_t mix32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// A value in [0, 1) with 24 random bits.
inline float unitRandom(std::uint32_t x) {
    return static_cast<float>(mix32(x) >> 8) * 0x1p-24f;
}

// Section per bar; entries at and after the bar count are 0.
using SectionOrder = std::array<std::uint8_t, maxBars>;

SectionOrder shuffleOrder(int n, std::uint32_t seed);
SectionOrder sectionOrder(const Settings& settings);
void setSeed(Settings& settings, std::uint32_t seed);
// VORTEL: a new seed, new patterns for unlocked bars, and a new order for unlocked sections.
void reshuffleSections(Settings& settings, std::uint32_t candidate);

}  // namespace tl
