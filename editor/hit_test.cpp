#include "editor/hit_test.h"

#include "editor/layout.h"

namespace morvwin {

namespace {

ControlId barLaneHit(int x, int y, int barCount) {
    if (barCount <= 0 || x < 36 || x > 907 || y < 184 || y >= 310) return control::none;
    const double pitch = 872.0 / barCount;
    const int bar = static_cast<int>((x - 36) / pitch);
    if (bar >= barCount || x >= (bar + 1) * pitch + 32) return control::none;
    return (y < 218 ? control::firstBarHeader : control::firstBarBody) + bar;
}

bool skippedWithoutSink(ControlId id) {
    return id == control::tempo || id == control::sync || id == control::mode;
}

}  // namespace

ControlId hitTest(int x, int y, int barCount, bool hasSink) {
    if (!hasSink && x >= 594 && x <= 770 && y >= 16 && y <= 51) return control::tempo;
    for (ControlId id = control::firstDialLock; id < control::firstDialLock + control::dialCount; ++id)
        if (controlRect(id, hasSink).contains(x, y)) return id;
    if (x >= 359 && x <= 420 && y >= 82 && y < 112) return control::demo;
    for (ControlId id = control::loadSample; id <= control::firstDial + control::dialCount - 1; ++id) {
        if (!hasSink && skippedWithoutSink(id)) continue;
        if (controlRect(id, hasSink).contains(x, y)) return id;
    }
    return barLaneHit(x, y, barCount);
}

}  // namespace morvwin
