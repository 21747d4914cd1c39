#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <thread>

#include "engine/engine.h"
#include "standalone/pcm16_block.h"

namespace {

// One device buffer of the audio output: 512 frames of the default texture through the Preview
// gate, rendered and converted to interleaved 16-bit stereo.
void fillBuffer(benchmark::State& state) {
    tl::Engine engine(tl::Engine::Flavour::standalone);
    while (tl::viewSnapshot(engine).rendering) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine.preview.store(1);
    std::array<std::int16_t, pcm16BlockSamples> buffer{};
    for (auto _ : state) {
        renderPcm16Block(engine, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(fillBuffer);

}  // namespace
