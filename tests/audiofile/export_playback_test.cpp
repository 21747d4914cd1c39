// The export blends and scales exactly as playback sounds: the preview of the default texture,
// quantised with the export's dither, gives the exported bytes.
#include <gtest/gtest.h>

#include "audiofile/export_wav.h"
#include "engine/engine.h"
#include "engine/renderer.h"

namespace {

TEST(ExportWav, MatchesPlaybackAt48kHz) {
    const tl::LoopRef loop = tl::renderTexture(tl::Settings{}, tl::builtInSource(), 7);
    ASSERT_TRUE(loop);
    const std::size_t n = loop->frames.size();
    ASSERT_GT(n, loop->source->frames.size()) << "the dry sample repeats inside the loop";

    tl::Engine engine;
    {
        // Past the first render, so that the worker leaves the hand-made publication alone.
        const std::lock_guard guard(engine.lock);
        const std::uint64_t generation = engine.requestedGeneration.load() + 1;
        engine.requestedGeneration.store(generation);
        engine.renderedGeneration = generation;
        tl::publishLoop(engine, loop);
    }
    const double mix = 0.25, output = 0.5;  // exact in single precision, so nothing glides
    engine.mix.store(mix);
    engine.output.store(output);
    engine.preview.store(1);
    engine.resetRequested.store(1);
    std::vector<float> left(n), right(n);
    for (std::size_t at = 0; at < n; at += 512) {
        const auto frames = static_cast<std::int32_t>(std::min<std::size_t>(512, n - at));
        tl::renderBlock(engine, left.data() + at, right.data() + at, frames, {}, nullptr, 0);
    }

    const std::vector<std::uint8_t> exported = tl::encodeExportWav(*loop, mix, output);
    // After the 4 ms fade-in and the 192-frame crossfade of a new loop, every frame must agree.
    const std::size_t settled = 400;
    std::vector<std::uint8_t> played(6 * (n - settled));
    std::uint32_t counter = tl::ditherStart + static_cast<std::uint32_t>(2 * settled) * 0x3C6EF372u;
    tl::Pcm24DitherWriter writer(counter, played);
    for (std::size_t k = settled; k < n; ++k) {
        writer.put(left[k]);
        writer.put(right[k]);
    }
    const std::vector<std::uint8_t> tail(exported.begin() + static_cast<std::ptrdiff_t>(44 + 6 * settled),
                                         exported.end());
    EXPECT_EQ(played, tail);
}

}  // namespace
