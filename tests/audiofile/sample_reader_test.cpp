/*
 * Builds WAV and AIFF files in memory, decodes them with tl::readSampleFile and checks the 48 kHz
 * stereo frames, or the null source that stands for a refused file. Expected frames come from
 * literals or from plain second implementations in this file: one decodes integers, another does
 * the rate conversion. Values are compared exactly and without a tolerance, so a change in the
 * order or precision of the reader's float arithmetic can fail a test. The later tables cover
 * chunk layouts that must load and damaged files that must not.
 */
#include "audiofile/sample_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "audiofile/rate_converter.h"
#include "tests/audiofile/sample_fixtures.h"

namespace {

using fixture::AiffFormat;
using fixture::Bytes;
using fixture::Chunk;
using fixture::WavFormat;

// The stream ends with this call, so the source returned must not refer to it. A null result means
// the file was refused.
tl::SourceRef read(const Bytes& bytes) {
    tl::MemoryByteStream stream(bytes);
    return tl::readSampleFile(stream, "test.wav");
}

Bytes repeated(const Bytes& frame, std::size_t count) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

// The conversion written the plain way: clamped indices, one scalar sum per channel.
std::vector<tl::StereoFrame> referenceConversion(const std::vector<tl::StereoFrame>& in, double rate,
                                                 std::size_t outputCount) {
    // Input frames per output frame: 0.91875 for 44.1 kHz, 2 for 96 kHz.
    const double r = rate / 48000.0;
    // The cutoff follows the lower of the two rates. Upsampling gives 0.97, while 96 kHz gives
    // 0.97 * 0.5 = 0.485, which keeps content above the output's range from folding back.
    const double c = 0.97 * std::min(1.0 / r, 1.0);
    // One row of 32 taps for each of 512 fractional positions between two input frames.
    std::vector<float> taps(512 * 32);
    for (int k = 0; k < 512; ++k) {
        double sum = 0.0;
        for (int l = 0; l < 32; ++l) {
            // The distance from tap l to the read position, times pi. Tap 15 is the input frame at
            // or just before that position, so x is 0 for l = 15 and k = 0.
            const double x = 3.14159265358979323846 * ((l - 15) - k / 512.0);
            // The sinc's limit at zero is 1; without this case the centre tap would be 0 / 0.
            const double sinc = c * x == 0.0 ? 1.0 : std::sin(c * x) / (c * x);
            // A raised cosine fades the sinc out over 16 frames to each side: at l = 31, k = 0 the
            // distance is 16, x / 16 is pi and the window reaches zero.
            taps[k * 32 + l] = static_cast<float>(((0.5 + 0.5 * std::cos(x / 16)) * c) * sinc);
            // Adds the tap already rounded to float, not the double it came from. The sum, and
            // with it every tap of the row, depends on this in the last bits.
            sum += taps[k * 32 + l];
        }
        // Makes each row add up to about 1, so a constant signal keeps its level at every phase.
        for (int l = 0; l < 32; ++l) taps[k * 32 + l] /= static_cast<float>(sum);
    }
    std::vector<tl::StereoFrame> out(outputCount);
    // The input must hold at least one frame, otherwise last is -1 and the clamp below gets a
    // lower bound above its upper one.
    const auto last = static_cast<std::int64_t>(in.size()) - 1;
    for (std::size_t n = 0; n < outputCount; ++n) {
        // Multiplied afresh for each output frame, so no rounding error builds up over a long
        // file.
        const double p = double(n) * r;
        const auto i0 = static_cast<std::int64_t>(p);
        // The fraction is cut down to a table row, with no blending between rows. At 44.1 kHz
        // output frame 1 lies at 0.91875, which gives i0 = 0 and phase 470 (from 470.4). The min
        // keeps the index inside the table.
        const int phase = std::min(static_cast<int>((p - double(i0)) * 512), 511);
        float left = 0.0f, right = 0.0f;
        for (int l = 0; l < 32; ++l) {
            // Positions outside the input repeat its first or last frame. Output frame 0 reaches
            // from -15 to 16, so its first 15 taps all read frame 0.
            const std::int64_t j = std::clamp<std::int64_t>(i0 + l - 15, 0, last);
            // Float addition is not associative: the taps have to be added from 0 to 31, or the
            // result may differ in its last bits.
            left += taps[phase * 32 + l] * in[j].left;
            right += taps[phase * 32 + l] * in[j].right;
        }
        out[n] = {left, right};
    }
    return out;
}

// Decoded frames of 16-bit samples, as the reader produces them before conversion.
std::vector<tl::StereoFrame> decoded16(const Bytes& samples, int channels, std::size_t frames) {
    std::vector<tl::StereoFrame> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        auto at = [&](int c) {
            const std::size_t o = (i * channels + c) * 2;
            // Joins two little-endian bytes; the cast to 16 bits brings back the sign, so 0x00,
            // 0x80 becomes -32768 and then -1.0.
            const auto s = static_cast<std::int16_t>(samples[o] | (samples[o + 1] << 8));
            return static_cast<float>(s) / 32768.0f;
        };
        // With one channel, channels - 1 is 0 and both sides get the same sample.
        out[i] = {at(0), at(channels - 1)};
    }
    return out;
}

bool sameBits(const std::vector<tl::StereoFrame>& a, const std::vector<tl::StereoFrame>& b) {
    // The sizes are compared first so that memcmp stays inside both buffers. Comparing bytes is
    // stricter than ==, as it tells -0.0 from 0.0, and it relies on StereoFrame having no padding.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(tl::StereoFrame)) == 0;
}

// The count is the file's frames scaled to 48 kHz and capped at 1,440,000, which is 30 s. So
// 88,200 at 44.1 kHz give 96,000, and 50 at 1 kHz give 2,400. Hitting the cap exactly is not a
// truncation.
TEST(SampleReader, FrameCountsAndTruncation) {
    const struct {
        const char* name;
        std::uint32_t rate;
        int channels;
        int bits;
        std::size_t fileFrames;
        std::size_t frames;
        bool truncated;
    } cases[] = {
        {"44.1 kHz mono 16-bit 2 s", 44100, 1, 16, 88200, 96000, false},
        {"48 kHz stereo 24-bit 10 s", 48000, 2, 24, 480000, 480000, false},
        {"48 kHz mono 40 s", 48000, 1, 16, 1920000, 1440000, true},
        {"48 kHz mono exactly 30 s", 48000, 1, 16, 1440000, 1440000, false},
        {"44.1 kHz mono 40 s", 44100, 1, 16, 1764000, 1440000, true},
        {"1 000 Hz 50 frames", 1000, 1, 16, 50, 2400, false},
        {"48 kHz 64 frames", 48000, 2, 16, 64, 64, false},
    };
    for (const auto& c : cases) {
        WavFormat f{.channels = std::uint16_t(c.channels), .rate = c.rate, .bits = std::uint16_t(c.bits)};
        const tl::SourceRef s =
            read(fixture::wavFile(f, fixture::sineInts(c.fileFrames, c.channels, c.rate, c.bits, false)));
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->frames.size(), c.frames) << c.name;
        EXPECT_EQ(s->truncated, c.truncated) << c.name;
        EXPECT_EQ(s->name, "test.wav");
        if (c.channels == 1) {
            bool equal = true;
            for (const tl::StereoFrame& fr : s->frames) equal &= fr.left == fr.right;
            EXPECT_TRUE(equal) << c.name << ": mono gives equal channels";
        }
    }
}

// Two's complement little-endian integer of `bytes` bytes.
std::int32_t intAt(const std::uint8_t* p, int bytes) {
    std::uint32_t u = 0;
    // Puts the sample at the top of the 32-bit word, so that the signed shift back down copies its
    // sign bit. The 24-bit 0x800000 becomes 0x80000000 and then -8,388,608.
    for (int b = 0; b < bytes; ++b) u |= std::uint32_t{p[b]} << (8 * b + 8 * (4 - bytes));
    return static_cast<std::int32_t>(u) >> (8 * (4 - bytes));
}

// A file already at 48 kHz must skip the filter, which would alter the values with its 0.97 cutoff
// even at a ratio of 1.
TEST(SampleReader, FileAt48kHzPassesUnchanged) {
    // Odd frame counts leave a tail after the four-sample steps of every 16 KiB block.
    for (const int channels : {1, 2}) {
        for (const int bits : {16, 24, 32}) {
            const std::size_t frames = 48001;
            const Bytes samples = fixture::sineInts(frames, channels, 48000, bits, false, 997.0, 0.9);
            const tl::SourceRef s = read(fixture::wavFile(
                {.channels = std::uint16_t(channels), .rate = 48000, .bits = std::uint16_t(bits)}, samples));
            ASSERT_TRUE(s);
            ASSERT_EQ(s->frames.size(), frames);
            const int bytes = bits / 8;
            // A power of two, so the division below is exact. Only the cast of a 32-bit integer to
            // float can round.
            const float scale = std::ldexp(1.0f, bits - 1);
            bool exact = true;
            for (std::size_t i = 0; i < frames; ++i) {
                const std::uint8_t* p = &samples[i * channels * bytes];
                const float left = static_cast<float>(intAt(p, bytes)) / scale;
                // The last channel of the frame; for mono it is the same bytes as the left one.
                const float right = static_cast<float>(intAt(p + (channels - 1) * bytes, bytes)) / scale;
                exact &= s->frames[i].left == left && s->frames[i].right == right;
            }
            EXPECT_TRUE(exact) << channels << " channels, " << bits << " bits";
        }
    }
}

// The rates cover conversion in both directions, both ends of the accepted range, 1,000 and
// 384,000 Hz, and 47,999 Hz, which must still be filtered although it is almost 48 kHz.
TEST(SampleReader, ConversionMatchesPlainFilterBitForBit) {
    const struct {
        std::uint32_t rate;
        int channels;
        std::size_t fileFrames;
    } cases[] = {{44100, 2, 20011}, {22050, 1, 5000},  {96000, 2, 9999},
                 {1000, 1, 50},     {384000, 2, 4000}, {47999, 2, 3000}};
    for (const auto& c : cases) {
        const Bytes samples = fixture::sineInts(c.fileFrames, c.channels, c.rate, 16, false, 1234.5, 0.4);
        const tl::SourceRef s = read(
            fixture::wavFile({.channels = std::uint16_t(c.channels), .rate = c.rate, .bits = 16}, samples));
        ASSERT_TRUE(s) << c.rate;
        // Rounded to the nearest frame, not down: 20,011 frames at 44.1 kHz come to 21,780.68 and
        // give 21,781.
        const std::size_t count =
            static_cast<std::size_t>(std::llround(double(c.fileFrames) / (c.rate / 48000.0)));
        const auto expected =
            referenceConversion(decoded16(samples, c.channels, c.fileFrames), c.rate, count);
        EXPECT_TRUE(sameBits(s->frames, expected)) << c.rate;
    }
}

TEST(SampleReader, ConversionAtTheCutReadsTwentyFramesPastThirtySeconds) {
    // 40 s at 44.1 kHz: the filter sees frames up to 30 s + 20 frames and clamps there.
    const std::size_t fileFrames = 1764000, readFrames = 1323020;
    const Bytes samples = fixture::sineInts(fileFrames, 1, 44100, 16, false, 3000.0, 0.4);
    const tl::SourceRef s = read(fixture::wavFile({.rate = 44100}, samples));
    ASSERT_TRUE(s);
    // The last output frame, 1,439,999, lies at input position 1,322,999.08, and its taps reach 16
    // frames on to 1,323,015. That is inside the 20 extra frames; an input cut at exactly 30 s
    // would repeat its last frame there and change the end of the sound.
    const auto expected = referenceConversion(decoded16(samples, 1, readFrames), 44100, 1440000);
    EXPECT_TRUE(sameBits(s->frames, expected));
}

TEST(SampleReader, DecodesOnlyThirtySecondsAndTwentyFrames) {
    // 96 kHz, 60 s declared: only 2 880 020 frames are read, so bytes beyond them may be missing.
    const std::uint32_t declared = 60 * 96000 * 2;
    // 30 * 96,000 + 20 = 2,880,020 frames are just enough; with one less the read falls short.
    for (const std::size_t present : {std::size_t{2880020}, std::size_t{2880019}}) {
        Bytes samples = fixture::sineInts(present, 1, 96000, 16, false);
        // Both size fields claim the full 60 s. The 36 bytes in the form size are the type (4),
        // the whole fmt chunk (24) and the data chunk's header (8).
        Bytes file = fixture::container("RIFF", "WAVE",
                                        {fixture::wavFmt({.rate = 96000}), Chunk{"data", samples, declared}},
                                        false, static_cast<std::uint32_t>(36 + declared));
        const tl::SourceRef s = read(file);
        if (present == 2880020) {
            ASSERT_TRUE(s);
            EXPECT_EQ(s->frames.size(), 1440000u);
            EXPECT_TRUE(s->truncated);
        } else {
            EXPECT_FALSE(s) << "a short read fails the file";
        }
    }
}

// The flag picks which of the two formats is used; the other one stays at its defaults and is
// ignored.
struct Layout {
    bool aiff = false;
    WavFormat wav;
    AiffFormat aiffFormat;
};

Bytes fileOf(const Layout& l, const Bytes& samples) {
    return l.aiff ? fixture::aiffFile(l.aiffFormat, samples) : fixture::wavFile(l.wav, samples);
}

Layout wav(WavFormat f) {
    return {false, f, {}};
}
Layout aiff(AiffFormat f) {
    return {true, {}, f};
}

// Each file runs at the default 48 kHz, so frame 0 arrives unfiltered and can be compared exactly.
// Integers are divided by half their range: the unsigned WAV byte 0xFF gives (255 - 128) / 128 =
// 0.9921875, while AIFF bytes are signed and 0x80 there is -1. Doubles are rounded to float.
TEST(SampleReader, SampleValues) {
    const struct {
        const char* name;
        Layout layout;
        Bytes sample;  // the decoded one, in frame 0
        Bytes filler;  // frames 1..63, a non-silent quieter value
        float expected;
    } cases[] = {
        {"WAV 8-bit 0x80", wav({.bits = 8}), {0x80}, {0x90}, 0.0f},
        {"WAV 8-bit 0xFF", wav({.bits = 8}), {0xFF}, {0x90}, 0.9921875f},
        {"WAV 8-bit 0x00", wav({.bits = 8}), {0x00}, {0x90}, -1.0f},
        {"AIFF 8-bit 0x80", aiff({.bits = 8}), {0x80}, {0x10}, -1.0f},
        {"AIFF 8-bit 0x7F", aiff({.bits = 8}), {0x7F}, {0x10}, 127.0f / 128.0f},
        {"WAV 16-bit 0x8000", wav({.bits = 16}), {0x00, 0x80}, {0, 0x10}, -1.0f},
        {"WAV 16-bit 0x7FFF", wav({.bits = 16}), {0xFF, 0x7F}, {0, 0x10}, 0.999969482421875f},
        {"AIFF 16-bit 0x7FFF", aiff({.bits = 16}), {0x7F, 0xFF}, {0x10, 0}, 0.999969482421875f},
        {"sowt 16-bit 0x7FFF",
         aiff({.bits = 16, .compression = "sowt"}),
         {0xFF, 0x7F},
         {0, 0x10},
         0.999969482421875f},
        {"WAV 24-bit 0x800000", wav({.bits = 24}), {0x00, 0x00, 0x80}, {0, 0, 0x10}, -1.0f},
        {"AIFF-C in24 0xC00000",
         aiff({.bits = 24, .compression = "in24"}),
         {0xC0, 0x00, 0x00},
         {0x10, 0, 0},
         -0.5f},
        {"WAV 32-bit 0x7FFFFFFF",
         wav({.bits = 32}),
         {0xFF, 0xFF, 0xFF, 0x7F},
         {0, 0, 0, 0x10},
         static_cast<float>(0x7FFFFFFF) / 2147483648.0f},
        {"WAV 32-bit 0x80000001",
         wav({.bits = 32}),
         {0x01, 0x00, 0x00, 0x80},
         {0, 0, 0, 0x10},
         static_cast<float>(-0x7FFFFFFF) / 2147483648.0f},
        {"AIFF-C in32 0x00000100",
         aiff({.bits = 32, .compression = "in32"}),
         {0, 0, 1, 0},
         {0x10, 0, 0, 0},
         256.0f / 2147483648.0f},
        {"WAV float 32", wav({.tag = 3, .bits = 32}), fixture::floats32({-0.625f}), fixture::floats32({0.1f}),
         -0.625f},
        {"WAV float 64", wav({.tag = 3, .bits = 64}), fixture::floats64({0.1}), fixture::floats64({0.01}),
         0.1f},
        {"extensible float 32", wav({.tag = 3, .bits = 32, .extensible = true}), fixture::floats32({0.375f}),
         fixture::floats32({0.1f}), 0.375f},
        {"extensible PCM 16", wav({.tag = 1, .bits = 16, .extensible = true}), {0x00, 0x40}, {0, 0x10}, 0.5f},
        {"AIFF-C fl32", aiff({.bits = 32, .compression = "fl32"}), fixture::floats32({0.25f}, true),
         fixture::floats32({0.1f}, true), 0.25f},
        {"AIFF-C FL32", aiff({.bits = 32, .compression = "FL32"}), fixture::floats32({-0.25f}, true),
         fixture::floats32({0.1f}, true), -0.25f},
        {"AIFF-C fl64", aiff({.bits = 64, .compression = "fl64"}), fixture::floats64({0.2}, true),
         fixture::floats64({0.1}, true), 0.2f},
        {"AIFF-C FL64", aiff({.bits = 64, .compression = "FL64"}), fixture::floats64({-0.2}, true),
         fixture::floats64({0.1}, true), -0.2f},
        {"AIFF-C NONE", aiff({.bits = 16, .compression = "NONE"}), {0xC0, 0x00}, {0x10, 0}, -0.5f},
        {"AIFF-C twos", aiff({.bits = 16, .compression = "twos"}), {0x20, 0x00}, {0x10, 0}, 0.25f},
    };
    for (const auto& c : cases) {
        Bytes samples = c.sample;
        // One sample and 63 fillers make 64 frames, the fewest the reader accepts. As the filler
        // is not zero, a case whose own sample decodes to 0 is not refused as silent.
        const Bytes rest = repeated(c.filler, 63);
        samples.insert(samples.end(), rest.begin(), rest.end());
        const tl::SourceRef s = read(fileOf(c.layout, samples));
        ASSERT_TRUE(s) << c.name;
        ASSERT_EQ(s->frames.size(), 64u) << c.name;
        EXPECT_EQ(s->frames[0].left, c.expected) << c.name;
        EXPECT_EQ(s->frames[0].right, c.expected) << c.name;
    }
}

// Opposite signs make swapped or mixed channels show up at once.
TEST(SampleReader, StereoReadsLeftThenRight) {
    const Bytes frame = {0x00, 0x20, 0x00, 0xE0};  // +0.25, -0.25
    const tl::SourceRef s = read(fixture::wavFile({.channels = 2}, repeated(frame, 64)));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frames[10].left, 0.25f);
    EXPECT_EQ(s->frames[10].right, -0.25f);
}

// 4,800 frames, or 9,600 bytes: long enough to load in any layout below. toneBe holds the same
// samples with their bytes swapped for AIFF.
const Bytes tone = fixture::sineInts(4800, 1, 48000, 16, false);
const Bytes toneBe = fixture::sineInts(4800, 1, 48000, 16, true);

// Overwrites in place without changing the length, so at + bytes.size() must not exceed the file's
// size.
Bytes withSample(const Bytes& file, std::size_t at, const Bytes& bytes) {
    Bytes out = file;
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

TEST(SampleReader, AcceptedLayouts) {
    const Chunk fmt = fixture::wavFmt({});
    const Chunk data{"data", tone, std::nullopt};
    // The five bytes are followed by a pad byte that the size field leaves out. A reader that
    // skips 5 and not 6 would look for the next chunk id one byte early.
    const Chunk odd{"LIST", Bytes(5, 0x41), std::nullopt};
    const struct {
        const char* name;
        Bytes file;
        std::size_t frames;
    } cases[] = {
        {"data before fmt", fixture::container("RIFF", "WAVE", {data, fmt}, false), 4800},
        {"odd chunk with pad byte before fmt", fixture::container("RIFF", "WAVE", {odd, fmt, data}, false),
         4800},
        {"trailing bytes after the form",
         [] {
             Bytes f = fixture::wavFile({}, tone);
             // The form size is already written, so these bytes lie outside the form and must not
             // be read as a chunk.
             f.insert(f.end(), 100, 0x55);
             return f;
         }(),
         4800},
        {"AIFF frame count below the data size",
         fixture::container("FORM", "AIFF", {fixture::aiffComm({.frames = 1000}), fixture::ssnd(toneBe)},
                            true),
         1000},
        {"AIFF frame count 0 uses the data size",
         fixture::container("FORM", "AIFF", {fixture::aiffComm({.frames = 0}), fixture::ssnd(toneBe)}, true),
         4800},
        {"AIFF frame count above the data size",
         fixture::container("FORM", "AIFF", {fixture::aiffComm({.frames = 99999}), fixture::ssnd(toneBe)},
                            true),
         4800},
        {"SSND with an offset",
         fixture::container("FORM", "AIFF", {fixture::aiffComm({}), fixture::ssnd(toneBe, 6)}, true), 4800},
        {"format chunk of 80 bytes, the first 64 read",
         fixture::container("RIFF", "WAVE",
                            {[] {
                                 Chunk c = fixture::wavFmt({.tag = 1, .extensible = true});
                                 // The extensible body has 40 bytes, so 40 more of filler are
                                 // added. The size field is taken from the body later and says 80.
                                 c.body.resize(80, 0x77);
                                 return c;
                             }(),
                             data},
                            false),
         4800},
        {"SSND before COMM",
         fixture::container("FORM", "AIFF", {fixture::ssnd(toneBe), fixture::aiffComm({})}, true), 4800},
    };
    for (const auto& c : cases) {
        const tl::SourceRef s = read(c.file);
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->frames.size(), c.frames) << c.name;
    }
}

// Meant for shortening only; a size above the current one would append zeros.
Bytes cut(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

// A refusal is just a null source and does not say which check caused it. A new case should
// therefore be valid in all but one respect, or it may pass for another reason.
TEST(SampleReader, RejectedFiles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withNan(4800, 0.25f);
    withNan[2400] = nan;
    std::vector<float> withInf(4800, 0.25f);
    // The bad value is the very last sample, so the check for finite values has to run to the end
    // of the data.
    withInf[4799] = std::numeric_limits<float>::infinity();
    const Chunk fmt = fixture::wavFmt({});
    const Chunk data{"data", tone, std::nullopt};
    Bytes ssndBadOffset = fixture::ssnd(toneBe).body;
    ssndBadOffset[0] = 0x7F;  // offset far past the chunk
    // Some sizes miss by very little: a data chunk declaring 9,601 bytes passes its form by one,
    // and the cut file lacks its last two. The minimum of 64 frames applies after conversion: 400
    // frames at 384 kHz shrink to 50 and are refused, while 50 frames at 1 kHz, accepted further
    // up, grow to 2,400.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"11 bytes", cut(fixture::wavFile({}, tone), 11)},
        {"unknown container", withSample(fixture::wavFile({}, tone), 8, {'W', 'A', 'V', 'F'})},
        {"AIFF magic in RIFF", withSample(fixture::wavFile({}, tone), 8, {'A', 'I', 'F', 'F'})},
        {"form size below 12", fixture::container("RIFF", "WAVE", {fmt, data}, false, 11)},
        {"three channels", fixture::wavFile({.channels = 3}, tone)},
        {"block alignment disagrees", fixture::wavFile({.blockAlign = 4}, tone)},
        {"12-bit samples", fixture::wavFile({.bits = 12, .blockAlign = 2}, tone)},
        {"format tag 2", fixture::wavFile({.tag = 2}, tone)},
        {"extensible sub-format 2", fixture::wavFile({.tag = 2, .extensible = true}, tone)},
        {"extensible with an extension of 20 bytes",
         [] {
             Bytes f = fixture::wavFile({.tag = 1, .extensible = true}, tone);
             // The fmt body starts at byte 20, after 12 bytes of container header and 8 of chunk
             // header. The extension size is 16 bytes into it and drops from 22 to 20.
             f[20 + 16] = 20;
             return f;
         }()},
        {"0xFFFE tag in a 16-byte format chunk", withSample(fixture::wavFile({}, tone), 20, {0xFE, 0xFF})},
        {"format chunk of 14 bytes",
         fixture::container("RIFF", "WAVE", {{"fmt ", cut(fmt.body, 14)}, data}, false)},
        {"rate 999 Hz", fixture::wavFile({.rate = 999}, tone)},
        {"rate 384 001 Hz", fixture::wavFile({.rate = 384001}, tone)},
        {"float 16 bits", fixture::wavFile({.tag = 3, .bits = 16}, tone)},
        {"float with a NaN", fixture::wavFile({.tag = 3, .bits = 32}, fixture::floats32(withNan))},
        {"float with an infinity", fixture::wavFile({.tag = 3, .bits = 32}, fixture::floats32(withInf))},
        {"double beyond float range",
         fixture::wavFile({.tag = 3, .bits = 64}, fixture::floats64(std::vector<double>(100, 1e300)))},
        {"data without fmt", fixture::container("RIFF", "WAVE", {data}, false)},
        {"fmt without data", fixture::container("RIFF", "WAVE", {fmt}, false)},
        {"chunk running past the form",
         fixture::container("RIFF", "WAVE", {fmt, Chunk{"data", tone, 9601}}, false)},
        {"data chunk past a form that ends early",
         fixture::container("RIFF", "WAVE", {fmt, data}, false,
                            static_cast<std::uint32_t>(4 + 24 + 8 + 9000))},
        {"data shorter than one frame", fixture::wavFile({.channels = 2}, Bytes{1, 2, 3})},
        {"silent", fixture::wavFile({}, Bytes(9600, 0))},
        {"63 frames", fixture::wavFile({}, cut(tone, 126))},
        {"file cut inside the data", cut(fixture::wavFile({}, tone), 44 + 9598)},
        {"384 000 Hz 400 frames converts to 50", fixture::wavFile({.rate = 384000}, cut(tone, 800))},
        {"AIFF-C u-law", fixture::aiffFile({.bits = 16, .compression = "ulaw"}, toneBe)},
        {"AIFF-C COMM of 18 bytes",
         fixture::container("FORM", "AIFC", {fixture::aiffComm({}), fixture::ssnd(toneBe)}, true)},
        {"AIFF COMM of 16 bytes",
         fixture::container("FORM", "AIFF",
                            {{"COMM", cut(fixture::aiffComm({}).body, 16)}, fixture::ssnd(toneBe)}, true)},
        {"AIFF rate exponent with the sign bit", fixture::container("FORM", "AIFF",
                                                                    {[] {
                                                                         Chunk c = fixture::aiffComm({});
                                                                         // Channels (2), frames (4) and bits (2) come first,
                                                                         // so byte 8 starts the 80-bit rate and its top bit
                                                                         // is the sign. For 48 kHz the leading 0x400E becomes
                                                                         // 0xC00E, a negative rate.
                                                                         c.body[8] |= 0x80;
                                                                         return c;
                                                                     }(),
                                                                     fixture::ssnd(toneBe)},
                                                                    true)},
        {"SSND offset past its chunk",
         fixture::container("FORM", "AIFF", {fixture::aiffComm({}), {"SSND", ssndBadOffset}}, true)},
        {"SSND of 6 bytes",
         fixture::container("FORM", "AIFF", {fixture::aiffComm({}), {"SSND", Bytes(6, 0)}}, true)},
    };
    for (const auto& c : cases) EXPECT_FALSE(read(c.file)) << c.name;
}

TEST(SampleReader, ChunkWalkLimit) {
    // 8 192 chunks are examined: data and fmt after 8 190 filler chunks are found, after 8 191 not.
    for (const int fillers : {8190, 8191}) {
        // Empty chunks are 8 bytes of header each, so the walk has to move on even when a body has
        // no bytes.
        std::vector<Chunk> chunks(static_cast<std::size_t>(fillers), Chunk{"junk", {}, std::nullopt});
        chunks.push_back(fixture::wavFmt({}));
        chunks.push_back({"data", tone, std::nullopt});
        const tl::SourceRef s = read(fixture::container("RIFF", "WAVE", chunks, false));
        // With 8,191 fillers, fmt is chunk 8,192 and still examined, but data is chunk 8,193, so
        // the file is refused for want of data.
        EXPECT_EQ(static_cast<bool>(s), fillers == 8190) << fillers;
    }
}

}  // namespace
