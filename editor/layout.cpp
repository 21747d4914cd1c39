/*
 * Holds the editor's coordinates as plain arithmetic on control ids, without state. controlRect
 * sorts an id by kind and computes styles, lengths, dials and locks from their number, while
 * single controls come from a table. Painting and hit testing both call it, so a change here moves
 * both together.
 */
#include "editor/layout.h"

namespace morvwin {

namespace {

Rect fixedRect(ControlId id, bool hasSink) {
    switch (id) {
        case control::loadSample:
            return {22, 70, 410, 54};
        case control::demo:
            return {359, 82, 62, 30};
        case control::tempo:
            return hasSink ? Rect{421, 16, 112, 36} : Rect{594, 16, 177, 36};
        case control::sync:
            // An empty rectangle contains no point, because contains excludes the right and bottom
            // edges.
            return hasSink ? Rect{538, 16, 84, 36} : Rect{};
        case control::mode:
            return hasSink ? Rect{628, 16, 143, 36} : Rect{};
        case control::preview:
            return {784, 14, 134, 40};
        case control::seed:
            return {241, 148, 148, 26};
        case control::undo:
            return {22, 556, 82, 34};
        case control::shuffleDials:
            return {110, 556, 136, 34};
        case control::reset:
            return {252, 556, 83, 34};
        case control::dryWet:
            return {367, 555, 248, 36};
        case control::output:
            return {652, 555, 266, 36};
        case control::saveWav:
            return {489, 609, 115, 42};
        case control::dragExport:
            return {613, 609, 129, 42};
        case control::vortel:
            return {753, 609, 165, 42};
        default:
            return {};
    }
}

Rect dialRect(int k) {
    // Six dials to a row: k = 7 is column 1, row 1, at x = 173, y = 442.
    const int column = k % 6;
    const int row = k / 6;
    return {24.0 + 149.0 * column, 340.0 + 102.0 * row, 147, 98};
}

}  // namespace

Rect controlRect(ControlId id, bool hasSink) {
    // Neighbouring styles are 116 pixels apart and 114 wide, leaving a gap of 2; lengths likewise
    // use 43 and 41.
    if (isStyle(id)) return {116.0 * id - 1868.0, 75, 114, 44};
    if (isLength(id)) return {43.0 * id - 602.0, 148, 41, 26};
    if (isDial(id)) return dialRect(id - control::firstDial);
    if (isDialLock(id)) {
        const Rect dial = dialRect(id - control::firstDialLock);
        return {dial.x + 113, dial.y + 4, 25, 24};
    }
    return fixedRect(id, hasSink);
}

BarGeometry barGeometry(int barCount, int index) {
    BarGeometry bar;
    // A count of zero avoids the division but leaves a width of -4, so callers rule it out first.
    bar.pitch = barCount > 0 ? 872.0 / barCount : 0;
    bar.x = BarGeometry::left + index * bar.pitch;
    bar.width = bar.pitch - 4;
    return bar;
}

}  // namespace morvwin
