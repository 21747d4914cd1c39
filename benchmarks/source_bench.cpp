/*
 * Times the making of the built-in glass mallet sound and the analysis of a source of the greatest
 * length.
 */
#include <benchmark/benchmark.h>

#include "engine/source.h"
#include "pool_threads.h"

namespace {

void glassMallet(benchmark::State& state) {
    const PoolThreads threads(state);
    benchmark::DoNotOptimize(tl::makeGlassMallet());  // starts the pool's threads
    for (auto _ : state) benchmark::DoNotOptimize(tl::makeGlassMallet());
}
BENCHMARK(glassMallet)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void analyseThirtySeconds(benchmark::State& state) {
    tl::Source prototype;
    prototype.frames.resize(tl::maxSourceFrames);
    // 997 and 131 are primes, so the pair of channel values repeats only after 130 607 frames.
    for (std::size_t i = 0; i < prototype.frames.size(); ++i)
        prototype.frames[i] = {static_cast<float>(i % 997) / 500.0f - 0.99f,
                               static_cast<float>(i % 131) / 70.0f - 0.9f};
    for (auto _ : state) {
        // Analysis works on the source itself, so each pass gets an untimed fresh copy.
        state.PauseTiming();
        tl::Source source = prototype;
        state.ResumeTiming();
        benchmark::DoNotOptimize(tl::analyseSource(source));
    }
}
BENCHMARK(analyseThirtySeconds)->Unit(benchmark::kMillisecond);

}  // namespace
