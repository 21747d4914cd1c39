/*
 * Times sample reading and export encoding on inputs prepared before the timed loop, so building
 * the test file and rendering the loop stay out of the results.
 */
#include <benchmark/benchmark.h>

#include "audiofile/export_wav.h"
#include "audiofile/sample_reader.h"
#include "engine/renderer.h"
#include "engine/source.h"
#include "tests/audiofile/sample_fixtures.h"

namespace {

// 30 s of a stereo 24-bit tone at `rate`, read from memory (decode, conversion and analysis).
void readThirtySeconds(benchmark::State& state, std::uint32_t rate) {
    // The block size of 6 is 2 channels x 3 bytes, which the reader insists on.
    const fixture::Bytes file =
        fixture::wavFile({.channels = 2, .rate = rate, .bits = 24, .blockAlign = 6},
                         fixture::sineInts(std::size_t{30} * rate, 2, rate, 24, false, 441.0, 0.7));
    for (auto _ : state) {
        // A fresh stream for each pass, because reading moves its position.
        tl::MemoryByteStream stream(file);
        tl::SourceRef source = tl::readSampleFile(stream, "bench.wav");
        if (!source) state.SkipWithError("file rejected");
        benchmark::DoNotOptimize(source);
    }
}
// This rate goes through the converter, whereas 48 000 skips it, so the difference shows the cost
// of conversion.
BENCHMARK_CAPTURE(readThirtySeconds, at44100, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readThirtySeconds, at48000, 48000)->Unit(benchmark::kMillisecond);

// The default texture: Atmospheric, 4 bars at 122 BPM, seed 271828, the built-in source.
tl::LoopRef defaultLoop() {
    return tl::renderTexture(tl::Settings{}, tl::builtInSource(), 1);
}

void encodeDefaultLoop(benchmark::State& state, double mix) {
    const tl::LoopRef loop = defaultLoop();
    // An error set before the loop makes it run zero times, so a null loop is not dereferenced.
    if (!loop) state.SkipWithError("render failed");
    for (auto _ : state) benchmark::DoNotOptimize(tl::encodeExportWav(*loop, mix, 0.78));
}
BENCHMARK_CAPTURE(encodeDefaultLoop, wetOnly, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encodeDefaultLoop, halfDry, 0.5)->Unit(benchmark::kMillisecond);

}  // namespace
