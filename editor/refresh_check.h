// The 33 ms check for what the editor must repaint: the whole window when anything it shows
// changed, only the bar lane when only the playhead moved, otherwise nothing.
#pragma once

#include "editor/layout.h"
#include "engine/engine.h"

namespace morvwin {

// Where the playhead is drawn: left 34, top 211, right 910, bottom 302.
inline constexpr Rect barLaneRect{34, 211, 876, 91};

enum class Repaint { nothing, barLane, whole };

class RefreshCheck {
  public:
    // Compares the snapshot and the engine's single values with what was last seen and takes
    // them; `statusExpired` is a change of its own.
    Repaint run(const tl::ViewSnapshot& snapshot, const tl::Engine& engine, bool statusExpired);

    float shownPlayhead() const { return playhead; }
    // Drops the held loop reference.
    void forgetLoop() { loop.reset(); }

  private:
    tl::LoopRef loop;
    bool rendering = false;
    bool failed = false;
    bool preview = false;
    double dryWet = -1.0;
    double output = -1.0;
    double mode = -1.0;
    double hostTempo = -1.0;
    float playhead = -1.0f;
};

}  // namespace morvwin
