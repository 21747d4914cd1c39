/*
 * Keeps two sets of waveform drawings in one cache, source segments from entry 0 and bars from
 * `firstBarEntry`, each with its own keys for count, origin and scale. Matching keys skip the
 * rebuild. Source segments are built and drawn in one call, whereas bars are only built here, and
 * true tells the caller that their drawings match the loop.
 */
#include "editor/waveforms.h"

#include "editor/layout.h"
#include "editor/palette.h"
#include "engine/patterns.h"

namespace morvwin {

namespace {

bool validBarCount(int n) {
    return n >= 1 && n <= tl::maxBars;
}

}  // namespace

bool loopMayBeShown(const tl::ViewSnapshot& view) {
    const tl::LoopRef& loop = view.loop;
    return loop && validBarCount(view.settings.barCount) &&
           loop->settings.barCount == view.settings.barCount && loop->source.get() == view.source.get() &&
           tl::sectionOrder(loop->settings) == tl::sectionOrder(view.settings);
}

bool loopIsCurrent(const tl::ViewSnapshot& view) {
    return view.loop && !view.rendering && !view.failed;
}

void drawSourceDrawings(WaveCache& cache, const tl::ViewSnapshot& view, Surface& surface, double scale) {
    const int n = view.settings.barCount;
    if (!view.source || !validBarCount(n)) return;
    // A released source locks to null, which differs from the non-null `view.source` and so forces
    // a rebuild.
    if (n != cache.sourceSegmentCount || cache.source.lock() != view.source || cache.sourceScale != scale) {
        const double slot = 116.0 / n;
        // Four bars give slots of 29 and widths of 27, starting at 232, 261, 290 and 319; from
        // nine bars on the gap shrinks from 2 to 1.
        const double width = n < 9 ? slot - 2 : slot - 1;
        for (int i = 0; i < n; ++i)
            buildWaveDrawing(view.source->frames, i, n, 232 + i * slot, 97, width, 15, WaveKind::source,
                             cache.drawings[static_cast<std::size_t>(i)], scale);
        // The keys go in last, so a build cut short by an exception is redone on the next frame.
        cache.sourceSegmentCount = n;
        cache.source = view.source;
        cache.sourceScale = scale;
    }
    // The colour is chosen at drawing time, so switching `mapped` needs no rebuild.
    for (int i = 0; i < n; ++i)
        drawWaveDrawing(surface, cache.drawings[static_cast<std::size_t>(i)],
                        view.settings.mapped ? colour::section(i) : colour::lavender);
}

bool updateBarDrawings(WaveCache& cache, const tl::ViewSnapshot& view, double scale) {
    if (!loopMayBeShown(view)) return false;
    const tl::Loop& loop = *view.loop;
    const int n = view.settings.barCount;
    if (cache.barCount == n && cache.loopGeneration == loop.generation && cache.barScale == scale) return true;
    for (int j = 0; j < n; ++j) {
        const BarGeometry bar = barGeometry(n, j);
        buildWaveDrawing(loop.frames, j, n, bar.x + 5, 256, bar.width - 10, 37.5, WaveKind::bar,
                         cache.drawings[static_cast<std::size_t>(WaveCache::firstBarEntry + j)], scale);
    }
    cache.barCount = n;
    cache.loopGeneration = loop.generation;
    cache.barScale = scale;
    return true;
}

}  // namespace morvwin
