// Where every control of the 940 x 672 editor sits, in window pixels.
#pragma once

#include "editor/control_id.h"

namespace morvwin {

constexpr int frameWidth = 940;
constexpr int frameHeight = 672;

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(double px, double py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

// The control's rectangle; the top bar differs with a sink (the plug-in) and without (the
// Standalone). Bars, "nothing" and unknown ids have the empty rectangle.
Rect controlRect(ControlId id, bool hasSink);

// One bar of the bar lane for n bars (1, 2, 4, 8 or 16) and bar index j.
struct BarGeometry {
    static constexpr int left = 36;  // of bar 0
    static constexpr int top = 184;
    static constexpr int height = 126;
    static constexpr int headerHeight = 34;
    double pitch = 0;  // 872 / n, 54.5 for 16 bars
    double x = 0;      // 36 + j * pitch
    double width = 0;  // pitch - 4
};

BarGeometry barGeometry(int barCount, int index);

}  // namespace morvwin
