/*
 * Times what an engine does while it runs: filling audio blocks, and saving, loading and rendering
 * a state with a long sample. The block benchmarks drive renderBlock through a Player that has
 * waited for its first render. The state benchmarks write to and read from a Memory stream, so no
 * disk time enters the result. Renders run in the background, so the setup code waits for them
 * before it starts measuring.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/renderer.h"
#include "pool_threads.h"

namespace {

// Polls once a millisecond until the snapshot reports no render in progress.
void waitForRender(const tl::Engine& engine) {
    while (tl::viewSnapshot(engine).rendering) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A growing byte buffer that serves both directions: write appends at the end, read goes on from
// readAt. A state written once can be read again after readAt is set back to 0.
class Memory : public tl::InputStream, public tl::OutputStream {
  public:
    std::vector<unsigned char> bytes;
    std::size_t readAt = 0;

    bool read(void* data, std::int32_t size, std::int32_t& delivered) override {
        // A request past the end is cut to what is left: with 10 bytes and readAt at 8, asking for
        // 4 delivers 2, and the next read delivers 0 and still returns true.
        const std::size_t n = std::min(bytes.size() - readAt, static_cast<std::size_t>(size));
        std::memcpy(data, bytes.data() + readAt, n);
        readAt += n;
        delivered = static_cast<std::int32_t>(n);
        return true;
    }
    bool write(const void* data, std::int32_t size, std::int32_t& accepted) override {
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
        accepted = size;
        return true;
    }
};

// The default texture, rendered, played through the Preview gate; the worker is then kept from
// following the host tempo so that no new loop arrives while blocks are measured.
struct Player {
    tl::Engine engine;
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);

    explicit Player(double mix, double sampleRate = 48000.0) {
        waitForRender(engine);
        {
            // The settings are shared with the worker and are changed under the lock; the values
            // stored below are set without it.
            const std::lock_guard guard(engine.lock);
            engine.settings.syncToHost = 0;
        }
        engine.mix.store(mix);
        engine.sampleRate.store(sampleRate);
        // Set last, so that the first block to act on the reset finds the new mix and sample rate.
        engine.resetRequested.store(1);
    }
    void block(const tl::TransportInfo& transport) {
        // 512 must not exceed the size of left and right. No notes are passed, so sound depends on
        // preview or on the host transport.
        tl::renderBlock(engine, left.data(), right.data(), 512, transport, nullptr, 0);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
};

void renderBlockWet(benchmark::State& state) {
    Player player(1.0);
    player.engine.preview.store(1);
    for (auto _ : state) player.block({});
}
BENCHMARK(renderBlockWet);

void renderBlockDryBlend(benchmark::State& state) {
    Player player(0.5);
    player.engine.preview.store(1);
    for (auto _ : state) player.block({});
}
BENCHMARK(renderBlockDryBlend);

void renderBlockHostSync44k(benchmark::State& state) {
    Player player(1.0, 44100.0);
    player.engine.hostPlay.store(1.0);
    tl::TransportInfo transport{true, true, 0.0, 128.0};
    for (auto _ : state) {
        player.block(transport);
        // Moves the host position on by one block: 512 frames at 44 100 Hz and 128 BPM are about
        // 0.0248 quarters. Without it the transport would claim to play while standing still.
        transport.positionQuarters += 512.0 * 128.0 / (60.0 * 44100.0);
    }
}
BENCHMARK(renderBlockHostSync44k);

// A texture on a 30-second loaded sample, the largest state the stream holds.
tl::SourceRef thirtySeconds() {
    auto source = std::make_shared<tl::Source>();
    source->name = "thirty seconds.wav";
    source->frames.resize(tl::maxSourceFrames);
    for (std::size_t i = 0; i < source->frames.size(); ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        // A 220 Hz tone struck again every half second; each strike fades to e^-2, about 0.135,
        // before the next.
        const double tone =
            std::sin(2.0 * 3.141592653589793 * 220.0 * t) * std::exp(-4.0 * std::fmod(t, 0.5));
        source->frames[i] = {static_cast<float>(0.8 * tone), static_cast<float>(-0.6 * tone)};
    }
    // Runs once the frames are complete and before the source is shared.
    tl::analyseSource(*source);
    return source;
}

void saveStateThirtySeconds(benchmark::State& state) {
    tl::Engine engine;
    tl::replaceSource(engine, thirtySeconds());
    waitForRender(engine);
    Memory stream;
    // Reserves 12 582 912 bytes, so that the appends need not reallocate inside the timed loop
    // while the state fits.
    stream.bytes.reserve(12 << 20);
    for (auto _ : state) {
        // clear keeps the capacity, so the reservation lasts for all iterations.
        stream.bytes.clear();
        benchmark::DoNotOptimize(tl::saveState(engine, stream));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.bytes.size()));
}
BENCHMARK(saveStateThirtySeconds)->Unit(benchmark::kMillisecond);

void loadStateThirtySeconds(benchmark::State& state) {
    const PoolThreads threads(state);
    Memory stream;
    {
        // This engine lives in its own block and is gone before the measured one is created.
        tl::Engine source;
        tl::replaceSource(source, thirtySeconds());
        waitForRender(source);
        tl::saveState(source, stream);
    }
    tl::Engine engine;
    waitForRender(engine);
    for (auto _ : state) {
        // Without the rewind the second load would find the stream at its end and read nothing.
        stream.readAt = 0;
        benchmark::DoNotOptimize(tl::loadState(engine, stream));
    }
}
BENCHMARK(loadStateThirtySeconds)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The render that loadState performs, for comparison with the whole load.
void renderOfTheLoadedState(benchmark::State& state) {
    const PoolThreads threads(state);
    const tl::SourceRef source = thirtySeconds();
    const tl::Settings settings;
    std::uint64_t generation = 1;
    for (auto _ : state) benchmark::DoNotOptimize(tl::renderTexture(settings, source, generation++));
}
BENCHMARK(renderOfTheLoadedState)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
