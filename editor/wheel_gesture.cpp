/*
 * Turns raw wheel deltas into whole notches and notches into a control value, carrying the
 * unfinished part of a notch between calls.
 */
#include "editor/wheel_gesture.h"

#include <algorithm>
#include <cmath>

namespace morvwin {

bool turnsWithWheel(ControlId id) {
    return isDial(id) || id == control::dryWet || id == control::output;
}

double wheelValue(double value, int notches, bool fine) {
    const double turned = value + notches * (fine ? fineWheelNotchStep : wheelNotchStep);
    // Clamping alone would let NaN through, hence the finite test first.
    return std::isfinite(turned) ? std::clamp(turned, 0.0, 1.0) : 0.0;
}

int WheelGesture::turn(ControlId control, int delta, std::uint64_t nowMs) {
    if (control != id) {
        // Drops the old control's remainder and its `changed` flag.
        close();
        id = control;
    }
    lastMs = nowMs;
    pendingDelta += delta;
    // Truncation towards zero keeps the remainder's sign, so turning back cancels it first.
    const int notches = pendingDelta / wheelDeltaPerNotch;
    // Three deltas of 50 yield 0, 0 and 1 notches, leaving 30.
    pendingDelta -= notches * wheelDeltaPerNotch;
    return notches;
}

ControlId WheelGesture::close() {
    const ControlId closed = id;
    id = control::none;
    pendingDelta = 0;
    changed = false;
    return closed;
}

}  // namespace morvwin
