// The values that dial and slider drags produce from pointer positions.
#pragma once

#include "editor/layout.h"

namespace morvwin {

inline constexpr double dialDragPixels = 135.0;      // pointer travel for the whole range
inline constexpr double fineDialDragPixels = 780.0;  // the same with Shift held

// The dial value after moving the pointer by (dx, dy) from the press; upwards (negative dy)
// raises it, horizontal motion counts a quarter. Clamped to 0..1; not finite gives 0.
float dialDragValue(float startValue, int dx, int dy, bool fine);

// The slider value for a pointer x: 0 at the track's start x0 + 63, 1 at x0 + w - 69.
double sliderValue(int x, const Rect& slider);

}  // namespace morvwin
