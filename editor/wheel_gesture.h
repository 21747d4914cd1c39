// The mouse wheel over a dial or a slider: one notch moves it by a fixed small step, and a burst
// of notches over one control is one gesture (one undo step, one host edit) that ends after a
// short pause or when the pointer leaves the control.
#pragma once

#include <cstdint>

#include "editor/control_id.h"

namespace morvwin {

inline constexpr int wheelDeltaPerNotch = 120;       // WHEEL_DELTA: one notch of a standard wheel
inline constexpr double wheelNotchStep = 0.02;       // 50 notches span the range
inline constexpr double fineWheelNotchStep = 0.004;  // with Shift held
inline constexpr std::uint64_t wheelPauseMs = 500;   // a pause this long ends the gesture

// The twelve dials and the two sliders turn with the wheel; nothing else does.
bool turnsWithWheel(ControlId id);

// The value after `notches` notches (upwards positive), clamped to 0..1; not finite gives 0.
double wheelValue(double value, int notches, bool fine);

// The open burst of notches: its control, the part of a notch a high-resolution wheel has
// turned so far, and when the last delta came.
class WheelGesture {
  public:
    // Adds a wheel delta over `id`, which must be the open gesture's control or start a new
    // gesture; answers the whole notches completed by it.
    int turn(ControlId id, int delta, std::uint64_t nowMs);
    // The gesture has gone quiet for the pause.
    bool paused(std::uint64_t nowMs) const { return isOpen() && nowMs - lastMs >= wheelPauseMs; }
    // Ends the gesture and answers its control (none when no gesture was open).
    ControlId close();

    bool isOpen() const { return id != control::none; }
    ControlId control() const { return id; }
    // The gesture has changed the value; the first change starts its undo step and host edit.
    bool changed = false;

  private:
    ControlId id = control::none;
    int pendingDelta = 0;
    std::uint64_t lastMs = 0;
};

}  // namespace morvwin
