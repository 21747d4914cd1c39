// The main window at the monitor's scale: a client area of 940 x 672 times the factor, and the
// move to another monitor's DPI.
#pragma once

#include <windows.h>

namespace morvwin {
class Pane;
}

// The DPI the program starts at: the primary monitor's for a per-monitor aware program, where
// Windows tells it; 96 otherwise.
unsigned startupDpi();

// The outer rectangle, from (0, 0), whose client area is 940 x 672 times the scale of `dpi`,
// with the caption and frame at that DPI.
RECT mainWindowRect(unsigned dpi);
RECT mainWindowRect(double scale, unsigned frameDpi);

// WM_GETMINMAXINFO: a window larger than the screen at a high scale keeps its full size, as it
// does at 96 DPI on a small work area, instead of being cut to the screen.
// The editor's scale decides once there is one; before, the window's DPI.
void keepFullSize(HWND window, MINMAXINFO& limits, const morvwin::Pane* editor);

// WM_DPICHANGED: the editor takes the new scale and the window the suggested rectangle.
void followDpiChange(HWND window, WPARAM wParam, const RECT& suggested, morvwin::Pane* editor);
