/*
 * Centres each axis separately with integer halving: a 946-wide window in an area from 0 to 1920
 * starts at (1920 - 946) / 2 = 487.
 */
#include "standalone/window_placement.h"

namespace {

int placeOnAxis(int areaStart, int areaEnd, int windowLength) {
    const int areaLength = areaEnd - areaStart;
    if (windowLength > areaLength) return areaStart;
    return areaStart + (areaLength - windowLength) / 2;
}

}  // namespace

ScreenPoint centredIn(const ScreenRect& workArea, int outerWidth, int outerHeight) {
    return {placeOnAxis(workArea.left, workArea.right, outerWidth),
            placeOnAxis(workArea.top, workArea.bottom, outerHeight)};
}
