/*
 * Maps a mouse position to a control id by testing the rectangles that layout supplies for drawing
 * too. hitTest tries overlapping controls from the inside out and leaves the bars, which have no
 * rectangles, to barLaneHit.
 */
#include "editor/hit_test.h"

#include "editor/layout.h"

namespace morvwin {

namespace {

ControlId barLaneHit(int x, int y, int barCount) {
    constexpr int top = BarGeometry::top;
    if (barCount <= 0 || x < BarGeometry::left || y < top || y >= top + BarGeometry::height)
        return control::none;
    // With 4 bars the pitch is 218, so x = 300 gives 264 / 218, bar 1. That bar covers 254 up to
    // 468; x = 470 falls in the gap.
    const int bar = static_cast<int>((x - BarGeometry::left) / barGeometry(barCount, 0).pitch);
    if (bar >= barCount) return control::none;
    const BarGeometry hit = barGeometry(barCount, bar);
    if (x >= hit.x + hit.width) return control::none;  // the gap after the bar
    return (y < top + BarGeometry::headerHeight ? control::firstBarHeader : control::firstBarBody) + bar;
}

bool skippedWithoutSink(ControlId id) {
    return id == control::tempo || id == control::sync || id == control::mode;
}

}  // namespace

ControlId hitTest(int x, int y, int barCount, bool hasSink) {
    if (!hasSink && controlRect(control::tempo, hasSink).contains(x, y)) return control::tempo;
    // Each lock lies within its dial, so the later loop would report the dial instead.
    for (ControlId id = control::firstDialLock; id < control::firstDialLock + control::dialCount; ++id)
        if (controlRect(id, hasSink).contains(x, y)) return id;
    if (controlRect(control::demo, hasSink).contains(x, y)) return control::demo;
    for (ControlId id = control::loadSample; id <= control::firstDial + control::dialCount - 1; ++id) {
        if (!hasSink && skippedWithoutSink(id)) continue;
        if (controlRect(id, hasSink).contains(x, y)) return id;
    }
    return barLaneHit(x, y, barCount);
}

}  // namespace morvwin
