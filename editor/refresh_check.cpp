/*
 * Compares the engine's present state with the values taken at the previous run and picks the
 * smallest repaint that covers the difference. Each run stores what it saw, so a change is
 * reported once.
 */
#include "editor/refresh_check.h"

namespace morvwin {

namespace {

// Takes the new value; a NaN on either side counts as a change.
template <class T>
bool took(T& shown, T value) {
    const bool changed = !(shown == value);
    shown = value;
    return changed;
}

}  // namespace

Repaint RefreshCheck::run(const tl::ViewSnapshot& snapshot, const tl::Engine& engine, bool statusExpired) {
    bool changed = false;
    if (snapshot.loop != loop) {
        loop = snapshot.loop;
        changed = true;
    }
    // The |= matters: a short-circuiting || would skip the later calls, leaving their old values
    // stored and causing another whole repaint on the next run.
    changed |= took(rendering, snapshot.rendering);
    changed |= took(failed, snapshot.failed);
    changed |= took(preview, engine.preview.load() != 0);
    changed |= took(mode, engine.hostPlay.load());
    changed |= took(output, engine.output.load());
    changed |= took(dryWet, engine.mix.load());
    changed |= took(hostTempo, engine.hostTempo.load());
    changed |= statusExpired;
    const float now = engine.playhead.load();
    if (changed) {
        // A whole repaint includes the bar lane, so the position is taken here too; otherwise the
        // next run would report the same move again.
        playhead = now;
        return Repaint::whole;
    }
    return took(playhead, now) ? Repaint::barLane : Repaint::nothing;
}

}  // namespace morvwin
