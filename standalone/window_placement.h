// Where the main window goes on the screen.
#pragma once

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct ScreenPoint {
    int x = 0, y = 0;
};

// The top-left corner of a window of the given outer size: centred in the work area on each axis,
// or at the work area's start on an axis where the window is larger than the area.
ScreenPoint centredIn(const ScreenRect& workArea, int outerWidth, int outerHeight);
