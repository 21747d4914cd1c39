/*
 * Times whole texture renders as well as the grain and effects stages on their own. Renders with
 * fixed settings share one helper that sets the thread count, renders once untimed and then times
 * the repeats. The stage benchmarks build their input before the timed loop. The effects
 * benchmarks overwrite their frames, so they restore them in every iteration with the clock
 * paused.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/effects.h"
#include "engine/patterns.h"
#include "engine/render_steps.h"
#include "engine/renderer.h"
#include "pool_threads.h"

namespace {

// Renders once before measuring, so that the pool's threads are running.
void measureRenders(benchmark::State& state, const tl::Settings& settings) {
    // The helper limit holds for this object's lifetime, so it must outlive the timed loop: an
    // argument of 8 allows 7 helpers beside the calling thread, and the destructor puts the
    // earlier limit back.
    const PoolThreads threads(state);
    const tl::SourceRef& source = tl::builtInSource();
    benchmark::DoNotOptimize(tl::renderTexture(settings, source, 1));
    for (auto _ : state) benchmark::DoNotOptimize(tl::renderTexture(settings, source, 1));
}

void defaultTexture(benchmark::State& state) {
    measureRenders(state, tl::Settings{});
}
// Wall-clock time is reported because work done on helper threads is missing from the calling
// thread's CPU time. With 8 hardware threads this runs for 1 and 8.
BENCHMARK(defaultTexture)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void defaultTextureByThreads(benchmark::State& state) {
    measureRenders(state, tl::Settings{});
}
// With 8 hardware threads this gives eight results, 1 to 8, showing how much each further thread
// brings.
BENCHMARK(defaultTextureByThreads)->Apply(everyThreadCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// The most grain-frames a texture can have: 16 long bars full of the longest Drone grains.
tl::Settings heaviestSettings() {
    tl::Settings settings;
    settings.style = static_cast<std::int32_t>(tl::Style::Drone);
    settings.barCount = 16;
    settings.tempo = 40.0;
    // The whole dial set is copied first; done later, it would overwrite the two dials raised to 1
    // below.
    settings.dials = tl::styleDefaults[static_cast<std::size_t>(tl::Style::Drone)];
    settings.dials[static_cast<std::size_t>(tl::Dial::Density)] = 1.0f;
    settings.dials[static_cast<std::size_t>(tl::Dial::GrainSize)] = 1.0f;
    return settings;
}

void heaviestTexture(benchmark::State& state) {
    measureRenders(state, heaviestSettings());
}
BENCHMARK(heaviestTexture)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heaviest grains, every render a little longer than the one before, as while the tempo is turned
// down: the loop's frames and the scratch blocks are fresh memory each time, never kept ones.
void heavyTextureEachLonger(benchmark::State& state) {
    const PoolThreads threads(state);
    tl::Settings settings = heaviestSettings();
    settings.tempo = 60.0;
    const tl::SourceRef& source = tl::builtInSource();
    benchmark::DoNotOptimize(tl::renderTexture(settings, source, 1));
    for (auto _ : state) {
        // Lowered before the render, so even the first timed loop is longer than the warm-up one.
        // From 3 072 000 frames at 60 BPM, one step adds roughly 50.
        settings.tempo -= 0.001;
        benchmark::DoNotOptimize(tl::renderTexture(settings, source, 1));
    }
}
BENCHMARK(heavyTextureEachLonger)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stages of the default texture on their own.
void defaultGrainStage(benchmark::State& state) {
    const PoolThreads threads(state);
    const tl::Settings settings;
    const tl::Source& source = *tl::builtInSource();
    const tl::GrainPlan plan = tl::planGrains(settings);
    std::vector<tl::StereoFrame> frames(static_cast<std::size_t>(plan.loopFrames));
    for (auto _ : state) {
        // This clear is part of the measured time; the allocation and the grain plan are not.
        std::fill(frames.begin(), frames.end(), tl::StereoFrame{0.0f, 0.0f});
        tl::renderGrains(plan, settings, source, frames, 0, nullptr);
        benchmark::DoNotOptimize(frames.data());
    }
}
BENCHMARK(defaultGrainStage)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void defaultEffectsStage(benchmark::State& state) {
    const tl::Settings settings;
    const tl::Source& source = *tl::builtInSource();
    const tl::GrainPlan plan = tl::planGrains(settings);
    std::vector<tl::StereoFrame> grains(static_cast<std::size_t>(plan.loopFrames));
    tl::renderGrains(plan, settings, source, grains, 0, nullptr);
    std::vector<tl::StereoFrame> frames;
    for (auto _ : state) {
        state.PauseTiming();
        // The effects work in place, so without a fresh copy the second iteration would process
        // its own output.
        frames = grains;
        state.ResumeTiming();
        tl::applyTextureEffects(frames, settings.dials[10], settings.dials[11], plan.beat);
        // As an argument, removeDc finishes with the frames before normalise starts on them.
        tl::normalise(frames, tl::removeDc(frames));
        benchmark::DoNotOptimize(frames.data());
    }
}
BENCHMARK(defaultEffectsStage)->Unit(benchmark::kMillisecond);

void effectsOnLongestLoop(benchmark::State& state) {
    // 16 bars x 4 beats x 72 000 frames per beat at 40 BPM.
    std::vector<tl::StereoFrame> prototype(4608000);
    for (std::size_t i = 0; i < prototype.size(); ++i) {
        const auto k = static_cast<std::uint32_t>(i);
        // The noise depends only on the index, so each run gets the same input; the inverted index
        // gives the second channel different values.
        prototype[i] = {tl::unitRandom(k * tl::GOLDEN) - 0.5f, tl::unitRandom(~k * tl::GOLDEN) - 0.5f};
    }
    std::vector<tl::StereoFrame> frames;
    for (auto _ : state) {
        state.PauseTiming();
        frames = prototype;
        state.ResumeTiming();
        tl::applyTextureEffects(frames, 1.0f, 1.0f, tl::framesPerBeat(40.0));
        benchmark::DoNotOptimize(frames.data());
    }
}
BENCHMARK(effectsOnLongestLoop)->Unit(benchmark::kMillisecond);

}  // namespace
