/*
 * Encodes small hand-made loops as WAV data and checks header fields, 24-bit coding, dither,
 * output level and the blend of wet frames with a repeating dry source. Helpers build loops from
 * constant frames and read little-endian values back from the bytes. Other tests drive the dither
 * writer directly, comparing its block and single-sample forms and the counter that both advance.
 */
#include "audiofile/export_wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using tl::StereoFrame;

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Bytes promote to int, so the top one is made unsigned first: 0x80 shifted by 24 would not
    // fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint32_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
std::int32_t sampleAt(const std::vector<std::uint8_t>& b, std::size_t frame, int channel) {
    // Samples follow the 44-byte header, three bytes each: frame 2, right channel, starts at 44 +
    // 12 + 3 = 59. The bytes fill the upper 24 bits of a word, and the signed shift by 8 extends
    // the sign, so 00 00 80 reads as -8388608.
    const std::size_t at = 44 + frame * 6 + static_cast<std::size_t>(channel) * 3;
    return static_cast<std::int32_t>((b[at] << 8) | (b[at + 1] << 16) | (std::uint32_t{b[at + 2]} << 24)) >>
           8;
}

std::shared_ptr<tl::Source> sourceOf(std::size_t frames, StereoFrame fill) {
    auto s = std::make_shared<tl::Source>();
    s->frames.assign(frames, fill);
    return s;
}

// Constant frames leave position as the only thing that can vary the blend, so expected values can
// be worked out by hand.
tl::Loop loopOf(std::size_t frames, StereoFrame wet, std::size_t sourceFrames, StereoFrame dry,
                float dryLevel = 1.0f) {
    tl::Loop loop;
    loop.frames.assign(frames, wet);
    loop.source = sourceOf(sourceFrames, dry);
    loop.dryLevel = dryLevel;
    return loop;
}

TEST(ExportWav, LengthAndHeader) {
    // Zero frames must still give a complete 44-byte header, with a data size of 0 and a RIFF size
    // of 36. The largest case holds 2 266 230 data bytes, so its size fields need more than two
    // bytes.
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{377705}}) {
        const tl::Loop loop = loopOf(n, {0.1f, -0.1f}, 100, {0.2f, 0.2f});
        const std::vector<std::uint8_t> b = tl::encodeExportWav(loop, 0.5, 0.78);
        ASSERT_EQ(b.size(), 44 + 6 * n);
        EXPECT_EQ(b.capacity(), b.size()) << "reserved once at the final size";
        const std::uint32_t d = static_cast<std::uint32_t>(6 * n);
        // The RIFF size leaves out its own first 8 bytes: 44 + d - 8 = d + 36. The byte rate is 48
        // 000 frames of 6 bytes, 288 000.
        const struct {
            std::size_t at;
            int bytes;
            std::uint32_t value;
        } fields[] = {{4, 4, d + 36},  {16, 4, 16}, {20, 2, 1},  {22, 2, 2}, {24, 4, 48000},
                      {28, 4, 288000}, {32, 2, 6},  {34, 2, 24}, {40, 4, d}};
        for (const auto& f : fields)
            EXPECT_EQ(f.bytes == 4 ? u32At(b, f.at) : u16At(b, f.at), f.value) << "offset " << f.at;
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    }
}

TEST(ExportWav, SampleCoding) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Ranges are used where dither can move the result. Full scale may drop by one step, and 0.5
    // scales to 4194303.5, which the dither shifts by less than one step either way. Zeros and NaN
    // must come out as exactly 0.
    const struct {
        const char* name;
        float sample;
        std::int32_t low;
        std::int32_t high;
    } cases[] = {
        {"zero", 0.0f, 0, 0},
        {"minus zero", -0.0f, 0, 0},
        {"NaN", nan, 0, 0},
        {"full scale", 1.0f, 8388606, 8388607},
        {"above full scale", 1.5f, 8388607, 8388607},
        {"below negative full scale", -1.5f, -8388608, -8388608},
        {"positive infinity", inf, 8388607, 8388607},
        {"negative infinity", -inf, -8388608, -8388608},
        {"half", 0.5f, 4194302, 4194305},
    };
    for (const auto& c : cases) {
        // Every frame position: the dither differs per sample, the bounds must hold at all of them.
        const tl::Loop loop = loopOf(500, {c.sample, c.sample}, 10, {0, 0});
        const std::vector<std::uint8_t> b = tl::encodeExportWav(loop, 1.0, 1.0);
        std::int32_t lowest = std::numeric_limits<std::int32_t>::max(),
                     highest = std::numeric_limits<std::int32_t>::min();
        for (std::size_t i = 0; i < 500; ++i)
            for (int ch = 0; ch < 2; ++ch) {
                lowest = std::min(lowest, sampleAt(b, i, ch));
                highest = std::max(highest, sampleAt(b, i, ch));
            }
        EXPECT_GE(lowest, c.low) << c.name;
        EXPECT_LE(highest, c.high) << c.name;
    }
    const tl::Loop zero = loopOf(4, {0.0f, 0.0f}, 4, {0, 0});
    const std::vector<std::uint8_t> b = tl::encodeExportWav(zero, 1.0, 1.0);
    // Four frames of six bytes, all zero: exact silence receives no dither.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 44, b.end()), std::vector<std::uint8_t>(24, 0));
    const tl::Loop clip = loopOf(1, {2.0f, -2.0f}, 4, {0, 0});
    const std::vector<std::uint8_t> c = tl::encodeExportWav(clip, 1.0, 1.0);
    // Little-endian limits: FF FF 7F is 8388607 and 00 00 80 is -8388608.
    EXPECT_EQ(std::vector<std::uint8_t>(c.begin() + 44, c.end()),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}));
}

// The dither of one sample: counter s, then H(s + golden) - H(s + 2 golden), scaled by 0.95 LSB.
std::int32_t ditheredReference(float x, std::uint32_t s) {
    auto h = [](std::uint32_t v) {
        v ^= v >> 16;
        v *= 0x7FEB352Du;
        v ^= v >> 15;
        v *= 0x846CA68Bu;
        // The xor keeps 24 bits, which a float holds exactly, so the result lies from 0 up to but
        // not including 1. The difference of two such values stays between -1 and 1, which keeps
        // the dither below 0.95 of a step.
        return static_cast<float>((v >> 8) ^ (v >> 24)) * 0x1p-24f;
    };
    // The counter's step 0x3C6EF372 is twice 0x9E3779B9 modulo 2^32. One sample hashes s plus one
    // and two golden steps, the next s plus three and four, so neighbouring samples share no hash
    // input.
    const double c = double(x) * 8388607.0 + double(h(s + 0x9E3779B9u) - h(s + 0x3C6EF372u)) * 0.95;
    // Clamping comes after the dither, so noise cannot push a sample near full scale out of the
    // 24-bit range.
    return static_cast<std::int32_t>(std::lround(std::clamp(c, -8388608.0, 8388607.0)));
}

TEST(ExportWav, DitherSequenceRestartsAt6481) {
    // 1e-7 is about 0.84 of one step, so its coded value depends on the dither; the exact zero
    // between louder samples tests that silence stays 0.
    const std::vector<float> samples = {0.3f, 0.0f, -0.7f, 1e-7f, 0.25f, -0.25f};
    tl::Loop loop;
    loop.source = sourceOf(4, {0, 0});
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2)
        loop.frames.push_back({samples[i], samples[i + 1]});
    const std::vector<std::uint8_t> first = tl::encodeExportWav(loop, 1.0, 1.0);
    EXPECT_EQ(first, tl::encodeExportWav(loop, 1.0, 1.0)) << "two exports are byte-identical";
    std::uint32_t counter = 6481;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const std::int32_t expected = samples[k] == 0.0f ? 0 : ditheredReference(samples[k], counter);
        // Sample k belongs to frame k / 2 and channel k % 2, since one counter runs through left
        // and right in file order.
        EXPECT_EQ(sampleAt(first, k / 2, int(k % 2)), expected) << k;
        counter += 0x3C6EF372u;  // advanced for silent samples too
    }
}

TEST(ExportWav, OutputLevel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // These levels must mute the file even where a dry part is mixed in. Infinity mutes too,
    // unlike the finite 2.0 below, which is clamped.
    for (const double output : {0.0, -1.0, nan, std::numeric_limits<double>::infinity()}) {
        const tl::Loop loop = loopOf(1000, {0.8f, -0.8f}, 300, {0.5f, 0.5f});
        for (const double mix : {1.0, 0.3}) {
            const std::vector<std::uint8_t> b = tl::encodeExportWav(loop, mix, output);
            EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 44, b.end()), std::vector<std::uint8_t>(6000, 0))
                << "output " << output << " mix " << mix;
        }
    }
    const tl::Loop loop = loopOf(100, {0.8f, -0.8f}, 10, {0, 0});
    const std::vector<std::uint8_t> half = tl::encodeExportWav(loop, 1.0, 0.5);
    const std::vector<std::uint8_t> full = tl::encodeExportWav(loop, 1.0, 2.0);  // clamps to 1
    for (std::size_t i = 0; i < 100; ++i) {
        // Level 0.5 is expected to take 0.8 down to 0.2, a factor of 0.25, while the clamped level
        // leaves 0.8 unchanged.
        EXPECT_NEAR(sampleAt(half, i, 0), 0.2 * 8388607, 1.5);
        EXPECT_NEAR(sampleAt(full, i, 1), -0.8 * 8388607, 1.5);
    }
}

// The dry signal alone (Dry/Wet 0): source frame j mod P, faded by min(d / F, 1) * dryLevel.
TEST(ExportWav, DryBlend) {
    // The period is the shorter of source and loop: 5000 source frames in a 1000-frame loop repeat
    // every 1000. The expected fade is 120 frames, except for the 400-frame source, where it is
    // 100.
    const struct {
        const char* name;
        std::size_t loopFrames;
        std::size_t sourceFrames;
        std::size_t period;
        float fade;
    } cases[] = {
        {"400-frame source fades over 100", 1000, 400, 400, 100.0f},
        {"48 000-frame source fades over 120", 100000, 48000, 48000, 120.0f},
        {"source longer than the loop is cut", 1000, 5000, 1000, 120.0f},
    };
    for (const auto& c : cases) {
        const float dryLevel = 1.5f;
        // The loud wet frames would break the comparison if a mix of 0 let them through.
        const tl::Loop loop = loopOf(c.loopFrames, {0.9f, 0.9f}, c.sourceFrames, {0.4f, -0.4f}, dryLevel);
        const std::vector<std::uint8_t> b = tl::encodeExportWav(loop, 0.0, 1.0);
        // One flag gathers the comparisons, so a wrong fade gives one failure per case instead of
        // up to 100 000.
        bool close = true;
        for (std::size_t i = 0; i < c.loopFrames; ++i) {
            const std::size_t j = i % c.period;
            // The distance to the nearest edge sets the fade. In the first case, frame 430 has j =
            // 30 and d = min(569, 369, 30) = 30, so the factor is 0.3 and the left value 0.4 * 0.3
            // * 1.5 = 0.18. At frame 999 the repetition is cut short at j = 199, and only the
            // loop-end term brings d to 0.
            const std::size_t d = std::min({c.loopFrames - 1 - i, c.period - 1 - j, j});
            const double expected = 0.4 * std::min(double(d) / c.fade, 1.0) * dryLevel * 8388607.0;
            close &= std::fabs(sampleAt(b, i, 0) - expected) <= 3.0 &&
                     std::fabs(sampleAt(b, i, 1) + expected) <= 3.0;
        }
        EXPECT_TRUE(close) << c.name;
        // Silent at the first frame of every repetition and at the last frame of the file.
        for (std::size_t start = 0; start < c.loopFrames; start += c.period)
            EXPECT_EQ(sampleAt(b, start, 0), 0) << c.name;
        EXPECT_EQ(sampleAt(b, c.loopFrames - 1, 0), 0) << c.name;
        EXPECT_EQ(sampleAt(b, c.loopFrames - 1, 1), 0) << c.name;
        // Halfway into the first fade the dry level is half of its full value.
        EXPECT_NEAR(sampleAt(b, std::size_t(c.fade / 2), 0), 0.4 * 0.5 * dryLevel * 8388607.0, 3.0) << c.name;
    }
}

TEST(ExportWav, PartialMixBlendsWetAndDry) {
    // The source repeats every 600 frames: frame 300 lies in the middle of a repetition, and frame
    // 600 begins the second one.
    const tl::Loop loop = loopOf(2000, {0.5f, -0.5f}, 600, {0.25f, 0.25f}, 2.0f);
    const std::vector<std::uint8_t> b = tl::encodeExportWav(loop, 0.75, 1.0);
    // Away from the fades: 0.5 * 0.75 + 0.25 * 2 * 0.25 = 0.5 on the left, -0.375 + 0.125 on the right.
    EXPECT_NEAR(sampleAt(b, 300, 0), 0.5 * 8388607.0, 1.5);
    EXPECT_NEAR(sampleAt(b, 300, 1), -0.25 * 8388607.0, 1.5);
    // At a repetition's first frame only the wet part remains.
    EXPECT_NEAR(sampleAt(b, 600, 0), 0.375 * 8388607.0, 1.5);
}

}  // namespace

namespace {

TEST(Pcm24DitherWriter, BlockEqualsSampleBySample) {
    const float inf = std::numeric_limits<float>::infinity();
    // Edge values come first: both zeros, NaN, the infinities, full scale and just above it, and
    // half a step on either side of zero, where rounding is most delicate.
    std::vector<float> samples = {0.0f,
                                  -0.0f,
                                  std::numeric_limits<float>::quiet_NaN(),
                                  inf,
                                  -inf,
                                  1.0f,
                                  -1.0f,
                                  1.0000001f,
                                  0.5f / 8388607.0f,
                                  -0.5f / 8388607.0f,
                                  1e-30f,
                                  3.0f};
    std::uint32_t x = 12345;
    for (int i = 0; i < 1000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the fixed start value gives the same sequence
        // on each run.
        x = x * 1664525u + 1013904223u;
        // The signed value times 2^-31 lies in -1 to 1; the factor 1.1 pushes some samples past
        // full scale so that clamping is compared too.
        samples.push_back(static_cast<float>(static_cast<std::int32_t>(x)) * 0x1p-31f * 1.1f);
    }
    // All 1012 samples, then two short runs: the first 7 still include NaN, the infinities and
    // both full-scale values, and the first 3 are the two zeros and NaN.
    for (const std::size_t count : {samples.size(), std::size_t{7}, std::size_t{3}}) {
        std::vector<std::uint8_t> one(3 * count), block(3 * count);
        std::uint32_t c1 = 6481, c2 = 6481;
        tl::Pcm24DitherWriter single(c1, one), blocks(c2, block);
        for (std::size_t i = 0; i < count; ++i) single.put(samples[i]);
        blocks.put(std::span<const float>(samples.data(), count));
        EXPECT_EQ(one, block) << count;
        // Equal bytes are not enough: later samples continue from the counter, so both forms must
        // leave it at the same value, one step per sample, silent ones included.
        EXPECT_EQ(c1, c2);
        EXPECT_EQ(c1, 6481u + static_cast<std::uint32_t>(count) * 0x3C6EF372u);
    }
}

TEST(Pcm24DitherWriter, StopsWritingWhenFullButKeepsCounting) {
    std::vector<std::uint8_t> out(7, 0xEE);
    std::uint32_t counter = 6481;
    // The writer gets six of the seven bytes, room for two samples. The seventh keeps its 0xEE
    // only if nothing is written past the span.
    tl::Pcm24DitherWriter writer(counter, std::span<std::uint8_t>(out).first(6));
    const float three[] = {0.1f, 0.2f, 0.3f};
    writer.put(three);
    writer.put(0.4f);
    EXPECT_EQ(writer.written(), 6u);
    EXPECT_EQ(out[6], 0xEE);
    // Four samples were offered and two stored, yet the counter moves four steps, so it depends on
    // samples offered rather than bytes written.
    EXPECT_EQ(counter, 6481u + 4u * 0x3C6EF372u);
}

}  // namespace

namespace {

TEST(ExportWav, LoopWithoutSourceFramesHasASilentDrySignal) {
    tl::Loop loop;
    loop.frames.assign(300, {0.5f, -0.5f});
    // The first pass assigns no source at all, the second one without frames; both must encode
    // alike.
    for (const bool emptySource : {false, true}) {
        if (emptySource) loop.source = std::make_shared<tl::Source>();
        const std::vector<std::uint8_t> b = tl::encodeExportWav(loop, 0.5, 1.0);
        ASSERT_EQ(b.size(), 44u + 1800u);
        // Only the wet half of the mix remains: 0.5 * 0.5 = 0.25.
        EXPECT_NEAR(sampleAt(b, 150, 0), 0.25 * 8388607.0, 1.5);
        EXPECT_NEAR(sampleAt(b, 150, 1), -0.25 * 8388607.0, 1.5);
    }
}

}  // namespace
