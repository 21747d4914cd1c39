// The 32-bit ARGB value of a colour with an opacity, as GDI+ takes it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace morvwin {

// round(opacity x 255) with halves away from zero, above the 24-bit RGB value.
inline std::uint32_t argbOf(std::uint32_t rgb, double opacity) {
    const double clamped = std::clamp(std::isfinite(opacity) ? opacity : 0.0, 0.0, 1.0);
    const auto alpha = static_cast<std::uint32_t>(std::lround(clamped * 255.0));
    return (alpha << 24) | (rgb & 0xFFFFFFu);
}

}  // namespace morvwin
