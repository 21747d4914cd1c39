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

// Rebuilds the source segments when the bar count, the source object or the display scale
// changed, then draws segments 0..n-1.
void drawSourceDrawings(WaveCache& cache, const tl::ViewSnapshot& view, Surface& surface, double scale = 1.0);

// Whether the loop is shown; rebuilds the bar drawings when the bar count, the loop's generation
// or the display scale changed.
bool updateBarDrawings(WaveCache& cache, const tl::ViewSnapshot& view, double scale = 1.0);

}  // namespace morvwin
