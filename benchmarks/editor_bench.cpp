// Building the bar drawings, and one whole frame through the recording surface with a warm cache.
#include <benchmark/benchmark.h>

#include "editor/painter.h"
#include "editor/waveforms.h"
#include "tests/editor/recording_surface.h"
#include "tests/editor/view_fixtures.h"

namespace {

using namespace morvwin;

tl::ViewSnapshot viewOf(int bars, double tempo) {
    tl::ViewSnapshot view;
    view.settings = testing::settingsWith(bars, tempo);
    view.source = tl::builtInSource();
    view.loop = testing::loopFor(view.settings, view.source, 1,
                                 static_cast<std::size_t>(tl::loopFrameCount(view.settings)));
    return view;
}

// Every iteration rebuilds all bar drawings (a new loop generation each time).
void barDrawings(benchmark::State& state, int bars, double tempo) {
    const tl::ViewSnapshot view = viewOf(bars, tempo);
    state.counters["frames"] = static_cast<double>(view.loop->frames.size());
    WaveCache cache;
    for (auto _ : state) {
        cache.loopGeneration = 0;
        benchmark::DoNotOptimize(updateBarDrawings(cache, view));
        benchmark::ClobberMemory();
    }
}
// 16 bars at 40 BPM: 4 608 000 frames, the longest loop.
BENCHMARK_CAPTURE(barDrawings, longest_16_bars_40bpm, 16, 40.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(barDrawings, default_4_bars_122bpm, 4, 122.0)->Unit(benchmark::kMillisecond);

void warmFrame(benchmark::State& state) {
    const tl::ViewSnapshot view = viewOf(4, 122.0);
    WaveCache cache;
    PaneLook look;
    look.hasSink = true;
    look.shownPlayhead = 0.3f;
    testing::RecordingSurface surface;
    paintEditor(surface, cache, view, {}, look);
    for (auto _ : state) {
        surface.calls.clear();
        paintEditor(surface, cache, view, {}, look);
        benchmark::DoNotOptimize(surface.calls.data());
    }
    state.counters["calls"] = static_cast<double>(surface.calls.size());
}
BENCHMARK(warmFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
