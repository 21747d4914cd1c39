// One whole frame from a warm waveform cache through the recording surface, at 1x straight onto
// it and at 1.5x and 2x through the scaling surface, as the frame procedure draws them.
#include <benchmark/benchmark.h>

#include "editor/painter.h"
#include "editor/view_scale.h"
#include "tests/editor/recording_surface.h"
#include "tests/editor/view_fixtures.h"

namespace {

using namespace morvwin;

void warmFrameAt(benchmark::State& state, double scale) {
    tl::ViewSnapshot view;
    view.settings = testing::settingsWith(4, 122.0);
    view.source = tl::builtInSource();
    view.loop = testing::loopFor(view.settings, view.source, 1,
                                 static_cast<std::size_t>(tl::loopFrameCount(view.settings)));
    WaveCache cache;
    PaneLook look;
    look.hasSink = true;
    look.shownPlayhead = 0.3f;
    look.scale = scale;
    testing::RecordingSurface recorded;
    ScaledSurface scaled(recorded, scale);
    Surface& surface = scale == 1.0 ? static_cast<Surface&>(recorded) : scaled;
    paintEditor(surface, cache, view, {}, look);  // builds the drawings for this scale
    for (auto _ : state) {
        recorded.calls.clear();
        paintEditor(surface, cache, view, {}, look);
        benchmark::DoNotOptimize(recorded.calls.data());
    }
    state.counters["calls"] = static_cast<double>(recorded.calls.size());
}
BENCHMARK_CAPTURE(warmFrameAt, scale_1x, 1.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(warmFrameAt, scale_1_5x, 1.5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(warmFrameAt, scale_2x, 2.0)->Unit(benchmark::kMicrosecond);

}  // namespace
