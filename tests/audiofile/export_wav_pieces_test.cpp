// The file encoded in pieces on the shared helpers against one writer that takes every sample in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audiofile/export_wav.h"
#include "engine/renderer.h"
#include "engine/worker_pool.h"
#include "tests/engine/texture_settings.h"

namespace {

// The export's blend of one frame, written out as the plain formula: wet and dry shares, the dry
// source repeating every P frames with its fades, then the gain.
std::array<float, 2> blendedFrame(const tl::Loop& loop, std::size_t i, float mix, float gain) {
    // With a fully wet mix the function returns before it reads loop.source.
    const tl::StereoFrame wet = loop.frames[i];
    if (mix >= 1.0f) return {wet.left * gain, wet.right * gain};
    const std::size_t n = loop.frames.size();
    const std::size_t period = std::min(n, loop.source->frames.size());
    const std::size_t j = i % period;
    // The distance in frames to the nearest edge: the loop's end, or the end or start of the
    // current repeat. It is 0 on the first and last frame of a repeat, so the dry share is silent
    // where repeats meet.
    const auto d = static_cast<float>(std::min({n - 1 - i, period - 1 - j, j}));
    // The fade lasts a quarter of the period, at most 120 frames. For 64 loop frames over a
    // 50-frame source it is 12.5; frame 60 has j = 10 and d = min(3, 39, 10) = 3, so e is 0.24 of
    // dryLevel.
    const float fade = std::min(0.25f * static_cast<float>(period), 120.0f);
    const float e = std::min(d / fade, 1.0f) * loop.dryLevel;
    const tl::StereoFrame dry = loop.source->frames[j];
    return {(wet.left * mix + (dry.left * e) * (1.0f - mix)) * gain,
            (wet.right * mix + (dry.right * e) * (1.0f - mix)) * gain};
}

struct Reference {
    std::vector<std::uint8_t> bytes;
    double peak = 0.0;
};

// Builds the expected file from blendedFrame and a single writer that runs from the first sample
// to the last, so its dither counter never has to jump.
Reference oneWriter(const tl::Loop& loop, double mix, double output) {
    const std::size_t n = loop.frames.size();
    Reference r;
    r.bytes = tl::encodeExportWav(loop, mix, output);  // only its header is kept
    // Shrinking to the header and growing again fills the sample area with zeros, so no sample
    // from the encoder under test survives in the reference.
    r.bytes.resize(tl::exportHeaderBytes);
    r.bytes.resize(tl::exportHeaderBytes + 6 * n);
    std::uint32_t counter = tl::ditherStart;
    tl::Pcm24DitherWriter writer(counter, std::span<std::uint8_t>(r.bytes).subspan(tl::exportHeaderBytes));
    // The gain is the square of the output setting: 0.78 gives about 0.608.
    const auto gain = static_cast<float>(output * output);
    for (std::size_t i = 0; i < n; ++i)
        for (const float sample : blendedFrame(loop, i, static_cast<float>(mix), gain)) writer.put(sample);
    // 8388607 is 2^23 - 1, the largest 24-bit sample, so the peak becomes a fraction of full
    // scale.
    r.peak = writer.peak() / 8388607.0;
    return r;
}

// A loop of any length without rendering. Its source has only 50 frames, so a 64-frame loop
// already repeats the dry sample within itself.
tl::LoopRef loopOfFrames(std::size_t frames) {
    auto loop = std::make_shared<tl::Loop>();
    auto source = std::make_shared<tl::Source>();
    for (std::size_t i = 0; i < 50; ++i) source->frames.push_back({0.01f * float(i), -0.02f * float(i)});
    for (std::size_t i = 0; i < frames; ++i)
        loop->frames.push_back({std::sin(0.1f * float(i)), std::cos(0.07f * float(i)) * 0.9f});
    loop->source = source;
    return loop;
}

TEST(ExportWavPieces, EqualOneWriterOverEveryLoopLength) {
    const tl::PoolLease helpers;
    std::vector<std::pair<std::string, tl::LoopRef>> loops;
    for (const int bars : {1, 2, 4, 8, 16}) {
        const tl::Settings s = testing_textures::styled(0, bars);
        loops.emplace_back(std::to_string(bars) + " bars", tl::renderTexture(s, tl::builtInSource(), 1));
    }
    loops.emplace_back("64 frames", loopOfFrames(64));
    // 16385 frames leave a single frame after the first 16384, the shortest possible remainder.
    loops.emplace_back("one piece and a frame", loopOfFrames(16 * 1024 + 1));
    loops.emplace_back("heaviest", tl::renderTexture(testing_textures::heaviest(), tl::builtInSource(), 1));
    for (const auto& [name, loop] : loops) {
        ASSERT_TRUE(loop) << name;
        // Mix 1.0 takes the wet-only path of blendedFrame, mix 0.4 the full blend with the dry
        // source.
        for (const auto& [mix, output] : {std::pair{1.0, 0.78}, std::pair{0.4, 1.0}}) {
            const Reference expected = oneWriter(*loop, mix, output);
            // The fill is not zero, so a stretch the encoder leaves unwritten shows up as a
            // difference.
            std::vector<std::uint8_t> file(tl::exportWavBytes(*loop), 0xA5);
            const double peak = tl::encodeExportWavInto(*loop, mix, output, file);
            EXPECT_TRUE(file == expected.bytes) << name << ", mix " << mix;
            EXPECT_EQ(peak, expected.peak) << name << ", mix " << mix;
            EXPECT_GT(peak, 0.0) << name;
            EXPECT_TRUE(tl::encodeExportWav(*loop, mix, output) == expected.bytes) << name;
        }
    }
}

// A writer that waits for the bytes it reads finds them final, whether helpers encode them or,
// without helpers, the waiting caller itself.
TEST(ExportWavPieces, AwaitedBytesAreFinalWhileTheRestIsEncoded) {
    const tl::PoolLease lease;
    const int saved = tl::poolHelperLimit();
    const tl::LoopRef loop = tl::renderTexture(testing_textures::styled(2, 8), tl::builtInSource(), 1);
    ASSERT_TRUE(loop);
    std::vector<std::uint8_t> expected(tl::exportWavBytes(*loop));
    const double expectedPeak = tl::encodeExportWavInto(*loop, 0.4, 0.9, expected);
    for (const int helpers : {saved, 0}) {
        tl::setPoolHelperLimit(helpers);
        std::vector<std::uint8_t> file(expected.size(), 0xA5);
        // Declared after the buffer it encodes into, and so destroyed before it.
        tl::ExportWavEncoding encoding(*loop, 0.4, 0.9, file);
        // Waits for 1, 40004, 160013 and so on, up to the file size. The loop ends in its body, so
        // the wait for the whole file is compared too before it stops.
        for (std::size_t bytes = 1;; bytes = std::min(file.size(), 3 * bytes + 40001)) {
            encoding.awaitBytes(bytes);
            ASSERT_TRUE(
                std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(bytes), expected.begin()))
                << bytes << " bytes with " << helpers << " helpers";
            if (bytes == file.size()) break;
        }
        EXPECT_EQ(encoding.peak(), expectedPeak) << helpers;
    }
    // The limit outlives this test's objects, so the value read at the start is put back for later
    // tests.
    tl::setPoolHelperLimit(saved);
}

TEST(ExportWavPieces, DitherCounterJumpsAheadAsTheWriterCounts) {
    const std::vector<float> silence(4096, 0.0f);
    // Zero must leave the start value unchanged; 32769 is one sample more than 16384 stereo frames
    // hold.
    for (const std::uint64_t samples : {0ull, 1ull, 2ull, 32769ull, 9216000ull}) {
        std::uint32_t counted = tl::ditherStart;
        tl::Pcm24DitherWriter writer(counted, {});
        for (std::uint64_t left = samples; left > 0;) {
            // Parts of at most 4096 samples: 32769 becomes eight full parts and one of a single
            // sample.
            const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, silence.size()));
            writer.put(std::span<const float>(silence.data(), part));
            left -= part;
        }
        EXPECT_EQ(tl::ditherCounterAt(samples), counted) << samples;
    }
}

}  // namespace
