/*
 * Turns pointer positions into dial and slider values, both limited by the same clamp.
 */
#include "editor/control_values.h"

#include <algorithm>
#include <cmath>

namespace morvwin {

namespace {

template <class T>
T unitClamp(T value) {
    // NaN would pass through std::clamp unchanged.
    if (!std::isfinite(value)) return 0;
    return std::clamp(value, T(0), T(1));
}

}  // namespace

float dialDragValue(float startValue, int dx, int dy, bool fine) {
    const double pixels = fine ? fineDialDragPixels : dialDragPixels;
    const double value = startValue + (dx * 0.25 - dy) / pixels;
    return unitClamp(static_cast<float>(value));
}

double sliderValue(int x, const Rect& slider) {
    // With x0 100 and w 332 the track is 200 pixels long, so a pointer at 263 gives 0.5.
    return unitClamp((x - slider.x - 63.0) / (slider.w - 132.0));
}

}  // namespace morvwin
