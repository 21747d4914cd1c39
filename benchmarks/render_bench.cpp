#include <benchmark/benchmark.h>

#include <vector>

#include "engine/effects.h"
#include "engine/patterns.h"
#include "engine/renderer.h"

namespace {

void defaultTexture(benchmark::State& state) {
    const tl::Settings settings;
    const tl::SourceRef& source = tl::builtInSource();
    for (auto _ : state) benchmark::DoNotOptimize(tl::renderTexture(settings, source, 1));
}
BENCHMARK(defaultTexture)->Unit(benchmark::kMillisecond);

// The most grain-frames a texture can have: 16 long bars full of the longest Drone grains.
void heaviestTexture(benchmark::State& state) {
    tl::Settings settings;
    settings.style = static_cast<std::int32_t>(tl::Style::Drone);
    settings.barCount = 16;
    settings.tempo = 40.0;
    settings.dials = tl::styleDefaults[static_cast<std::size_t>(tl::Style::Drone)];
    settings.dials[static_cast<std::size_t>(tl::Dial::Density)] = 1.0f;
    settings.dials[static_cast<std::size_t>(tl::Dial::GrainSize)] = 1.0f;
    const tl::SourceRef& source = tl::builtInSource();
    for (auto _ : state) benchmark::DoNotOptimize(tl::renderTexture(settings, source, 1));
}
BENCHMARK(heaviestTexture)->Unit(benchmark::kMillisecond);

void effectsOnLongestLoop(benchmark::State& state) {
    std::vector<tl::StereoFrame> prototype(4608000);
    for (std::size_t i = 0; i < prototype.size(); ++i) {
        const auto k = static_cast<std::uint32_t>(i);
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
