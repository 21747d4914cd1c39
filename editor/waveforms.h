// The source overview in the source box and the bar waveforms cut from the loop, built into the
// Pane's cache only when their inputs change.
#pragma once

#include "editor/surface.h"
#include "editor/wave_cache.h"
#include "engine/engine.h"

namespace morvwin {

// The loop may be drawn in the bars only when it was made for the current bar count, from the
// current source object and with the current section order.
bool loopMayBeShown(const tl::ViewSnapshot& view);

// The loop counts as current when there is one and no render is running or has failed.
bool loopIsCurrent(const tl::ViewSnapshot& view);

// Rebuilds the source segments when the bar count or the source object changed, then draws
// segments 0..n-1.
void drawSourceDrawings(WaveCache& cache, const tl::ViewSnapshot& view, Surface& surface);

// Whether the loop is shown; rebuilds the bar drawings when the bar count or the loop's
// generation changed.
bool updateBarDrawings(WaveCache& cache, const tl::ViewSnapshot& view);

}  // namespace morvwin
