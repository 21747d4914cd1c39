// WM_PAINT: one frame drawn off screen from an engine snapshot and copied to the window at once.
#pragma once

#include <windows.h>

#include "editor/painter.h"
#include "editor/pane_look.h"
#include "editor/seams_win.h"
#include "editor/wave_cache.h"
#include "engine/engine.h"

namespace morvwin {


// BeginPaint .. EndPaint around drawFrame. GDI+ must be started.
void paintFrame(HWND window, const tl::Engine& engine, WaveCache& cache, const PaneLook& look);

// Draws one 940 x 672 frame, times the look's scale, onto `target`: through a memory bitmap copied with one BitBlt, or
// straight onto `target` when the memory context or bitmap cannot be made. An exception while
// drawing ends the drawing but never the copy and the clean-up.
void drawFrame(HDC target, const tl::Engine& engine, WaveCache& cache, const PaneLook& look);

}  // namespace morvwin
