/*
 * Turns a rendered loop into the bytes of a WAV file, encoding fixed-size pieces in parallel on a
 * worker pool. The constructor writes the header and queues the pieces; each one blends wet and
 * dry frames into a small buffer, then dithers and packs them into its own range of the output.
 * The dither counter follows from a sample's position alone, so the result doesn't depend on which
 * thread encodes a piece or when. A caller can wait for a growing prefix of the file, or for
 * everything by asking for the peak. The four-lane SSE routines must match their scalar
 * counterparts bit for bit, because both are used within one file.
 */
#include "audiofile/export_wav.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "engine/worker_pool.h"

namespace tl {
namespace {

constexpr std::uint32_t golden = 0x9E3779B9u;
// Equals 2 * golden modulo 2^32. A sample at counter s draws from s + golden and s + 2 * golden,
// the next from s + 3 * golden and s + 4 * golden, so neighbouring samples share no draw.
constexpr std::uint32_t counterStep = ditherCounterStep;
constexpr std::size_t blockFrames = 1024;
// A multiple of blockFrames, so only the last piece of a file can end in a partial block.
constexpr std::size_t pieceFrames = 16 * blockFrames;  // frames each pool piece encodes

// Hashes the counter to a value in [0, 1). The final xor leaves 24 bits, which a float holds
// exactly, so neither the conversion nor the scaling by a power of two rounds.
float ditherUniform(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return static_cast<float>((v >> 8) ^ (v >> 24)) * 0x1p-24f;
}

// Clamps to the 24-bit range and rounds half away from zero, without branches: with dither the
// rounding direction is random and mispredictions would dominate.
std::int32_t toPcm24(double c) {
    // The limits come before the cast because converting an out-of-range double to int32 is
    // undefined. NaN would pass both comparisons, so callers have to remove it first.
    c = c < -8388608.0 ? -8388608.0 : c;
    c = c > 8388607.0 ? 8388607.0 : c;
    const auto whole = static_cast<std::int32_t>(c);     // truncates towards zero
    const double rest = c - static_cast<double>(whole);  // exact
    // At 2.5, whole is 2 and rest 0.5, giving 3; -2.5 gives -3, and -2.4 stays at -2.
    return whole + static_cast<std::int32_t>(rest >= 0.5) - static_cast<std::int32_t>(rest <= -0.5);
}

std::int32_t ditheredSample(float x, std::uint32_t s) {
    // Exact zeros get no dither, so digital silence stays silent in the file.
    if (x == 0.0f || std::isnan(x)) return 0;
    const float a = ditherUniform(s + golden);
    const float b = ditherUniform(s + counterStep);
    // The difference of two uniform values has a triangular distribution around 0. An x of 0.5
    // scales to 4194303.5, and the dither then decides which neighbouring integer is stored.
    const double dither = static_cast<double>(a - b) * 0.95;
    return toPcm24(static_cast<double>(x) * 8388607.0 + dither);
}

// ditherUniform of four counters at once (exact: the same integer steps and one rounding-free
// conversion of a 24-bit integer).
__m128 ditherUniform4(__m128i v) {
    v = _mm_xor_si128(v, _mm_srli_epi32(v, 16));
    v = _mm_mullo_epi32(v, _mm_set1_epi32(0x7FEB352D));
    v = _mm_xor_si128(v, _mm_srli_epi32(v, 15));
    v = _mm_mullo_epi32(v, _mm_set1_epi32(static_cast<int>(0x846CA68Bu)));
    const __m128i bits = _mm_xor_si128(_mm_srli_epi32(v, 8), _mm_srli_epi32(v, 24));
    // The signed conversion is harmless here, as the values are below 2^24 and never negative.
    return _mm_mul_ps(_mm_cvtepi32_ps(bits), _mm_set1_ps(0x1p-24f));
}

// toPcm24 of two doubles, as two exact integer-valued doubles.
__m128d roundPcm24(__m128d c) {
    c = _mm_min_pd(_mm_max_pd(c, _mm_set1_pd(-8388608.0)), _mm_set1_pd(8388607.0));
    // The truncating conversion and the way back reproduce the scalar cast; after the clamp each
    // value fits an int32.
    const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(c));
    const __m128d rest = _mm_sub_pd(c, whole);
    const __m128d one = _mm_set1_pd(1.0);
    // The comparison yields all ones or all zeros, so the AND with 1.0 leaves exactly 1.0 or 0.0
    // to add.
    const __m128d up = _mm_and_pd(_mm_cmpge_pd(rest, _mm_set1_pd(0.5)), one);
    const __m128d down = _mm_and_pd(_mm_cmple_pd(rest, _mm_set1_pd(-0.5)), one);
    return _mm_sub_pd(_mm_add_pd(whole, up), down);
}

// ditheredSample of four consecutive samples whose first counter is s.
__m128i ditheredSamples4(__m128 x, std::uint32_t s) {
    // Lane i holds s + i * counterStep, wrapping modulo 2^32 just as the scalar counter does.
    const __m128i counters =
        _mm_add_epi32(_mm_set1_epi32(static_cast<int>(s)),
                      _mm_setr_epi32(0, static_cast<int>(counterStep), static_cast<int>(2 * counterStep),
                                     static_cast<int>(3 * counterStep)));
    const __m128 a = ditherUniform4(_mm_add_epi32(counters, _mm_set1_epi32(static_cast<int>(golden))));
    const __m128 b = ditherUniform4(_mm_add_epi32(counters, _mm_set1_epi32(static_cast<int>(counterStep))));
    const __m128 d = _mm_sub_ps(a, b);
    const __m128 ordered = _mm_cmpord_ps(x, x);
    const __m128 finiteOrInf = _mm_and_ps(x, ordered);  // NaN becomes 0 before any conversion
    const __m128d scale = _mm_set1_pd(8388607.0);
    const __m128d spread = _mm_set1_pd(0.95);
    // The sum is formed in double like the scalar one; float arithmetic would round differently
    // and break the match. This line takes the lower two lanes, and the next moves the upper two
    // down first.
    const __m128d c0 =
        _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(finiteOrInf), scale), _mm_mul_pd(_mm_cvtps_pd(d), spread));
    const __m128d c1 = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(finiteOrInf, finiteOrInf)), scale),
                                  _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(d, d)), spread));
    // Each conversion leaves its two integers in the low 64 bits, and the unpack joins them in
    // sample order.
    const __m128i v = _mm_unpacklo_epi64(_mm_cvttpd_epi32(roundPcm24(c0)), _mm_cvttpd_epi32(roundPcm24(c1)));
    // cmpneq is also true for NaN, so the ordered mask is needed to force those lanes to 0.
    const __m128 written = _mm_and_ps(_mm_cmpneq_ps(x, _mm_setzero_ps()), ordered);  // not 0, not NaN
    return _mm_and_si128(v, _mm_castps_si128(written));
}

// Stores the low byte first, in two's complement: -2 becomes FE FF FF.
void store24(std::uint8_t* p, std::int32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
}

// The low three bytes of four 32-bit values, packed into 12 bytes.
void store24x4(std::uint8_t* p, __m128i v) {
    const __m128i packed =
        _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    // Written as 8 + 4 bytes because a full 16-byte store would run 4 bytes past the samples, into
    // a range another thread may be filling or beyond the buffer.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
    const std::int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
    std::memcpy(p + 8, &tail, 4);
}

void appendU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    appendU16(out, v & 0xFFFF);
    appendU16(out, v >> 16);
}

void appendId(std::vector<std::uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

// Must append exactly exportHeaderBytes bytes, since the caller copies that many.
void appendHeader(std::vector<std::uint8_t>& out, std::uint32_t dataBytes) {
    appendId(out, "RIFF");
    // The RIFF size leaves out its own id and size field: 44 header bytes less 8 makes 36.
    appendU32(out, dataBytes + 36);
    appendId(out, "WAVE");
    appendId(out, "fmt ");
    appendU32(out, 16);
    appendU16(out, 1);  // integer PCM
    appendU16(out, 2);
    appendU32(out, 48000);
    // Bytes per second; a frame takes 6 bytes, two channels of 3.
    appendU32(out, 48000 * 6);
    appendU16(out, 6);
    appendU16(out, 24);
    appendId(out, "data");
    appendU32(out, dataBytes);
}

// An output of 0.5 gives a gain of 0.25. Infinity and NaN give silence instead of full level.
float exportGain(double output) {
    if (!std::isfinite(output)) return 0.0f;
    const double o = std::clamp(output, 0.0, 1.0);
    return static_cast<float>(o * o);
}

// A mix that isn't finite falls back to 0, which leaves only the dry signal.
float exportMix(double mix) {
    return std::isfinite(mix) ? static_cast<float>(std::clamp(mix, 0.0, 1.0)) : 0.0f;
}

// Loop frames [first, first + count) with the dry source blended in, scaled by the gain, as
// interleaved samples. The plain source repeats from the loop's start every P frames, faded in
// and out at each repetition and before the loop's end, exactly as playback blends it.
struct DryBlend {
    const StereoFrame* wet;
    const StereoFrame* dry;
    std::int64_t frames;  // N
    std::int64_t period;  // P
    // Length of each fade in frames; it also divides, so render needs it above zero.
    float fadeFrames;
    float dryLevel;
    float wetShare;
    float dryShare;
    float gain;

    // Needs a period above zero, for the modulo as well as the fade; blendBlock handles the zero
    // case itself. Starting from any frame gives the same samples, since the position in the
    // source is derived from first.
    void render(std::int64_t first, std::int64_t count, float* out) const {
        std::int64_t j = first % period;
        for (std::int64_t i = first; i < first + count; ++i, ++j) {
            if (j == period) j = 0;
            // Distance to the nearest of three edges: loop end, repetition end and repetition
            // start. With fadeFrames at 120, j = 0 is silent, j = 60 plays at half the dry level,
            // and from 120 frames inwards the level is full.
            const std::int64_t d = std::min({frames - 1 - i, period - 1 - j, j});
            const float e = std::min(static_cast<float>(d) / fadeFrames, 1.0f) * dryLevel;
            const float left = wet[i].left * wetShare + (dry[j].left * e) * dryShare;
            const float right = wet[i].right * wetShare + (dry[j].right * e) * dryShare;
            *out++ = left * gain;
            *out++ = right * gain;
        }
    }
};

}  // namespace

void Pcm24DitherWriter::put(float sample) {
    const std::uint32_t s = counter_;
    // Advanced before the room check, so samples dropped by a full buffer still use up their place
    // in the noise sequence.
    counter_ = s + counterStep;
    if (out_.size() - position_ < 3) return;
    const std::int32_t v = ditheredSample(sample, s);
    store24(out_.data() + position_, v);
    // Taken after clipping, so the magnitude is at most 8388608 and the negation can't overflow.
    peak_ = std::max(peak_, v < 0 ? -v : v);
    position_ += 3;
}

// With ten samples and room for seven, one group of four and three single samples are written,
// while the counter moves on by ten steps.
void Pcm24DitherWriter::put(std::span<const float> samples) {
    const std::size_t room = (out_.size() - position_) / 3;
    const std::size_t fits = std::min(samples.size(), room);
    std::uint32_t s = counter_;
    std::uint8_t* p = out_.data() + position_;
    std::size_t k = 0;
    __m128i peaks = _mm_setzero_si128();
    for (; k + 4 <= fits; k += 4, s += 4 * counterStep, p += 12) {
        const __m128i v = ditheredSamples4(_mm_loadu_ps(samples.data() + k), s);
        store24x4(p, v);
        peaks = _mm_max_epi32(peaks, _mm_abs_epi32(v));
    }
    alignas(16) std::array<std::int32_t, 4> lanes;
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes.data()), peaks);
    for (std::int32_t lane : lanes) peak_ = std::max(peak_, lane);
    for (; k < fits; ++k, s += counterStep, p += 3) {
        const std::int32_t v = ditheredSample(samples[k], s);
        store24(p, v);
        peak_ = std::max(peak_, v < 0 ? -v : v);
    }
    position_ += 3 * fits;
    // Counts the samples that didn't fit too, as the single-sample version does; the product wraps
    // modulo 2^32 like repeated additions.
    counter_ += static_cast<std::uint32_t>(samples.size()) * counterStep;
}

namespace {

// The samples of one piece of the file: its frames blended and scaled block by block, then dithered
// from the counter its first sample has in the whole file.
struct EncodingPieces {
    const std::vector<StereoFrame>& wet;
    const DryBlend& blend;
    float mix;
    float gain;
    std::span<std::uint8_t> audio;
    // One slot per piece. Each task writes only its own index, so no lock is needed.
    std::vector<std::int32_t>& peaks;

    // With 20000 frames, piece 1 covers frames 16384 to 19999. Its dither starts at sample 32768,
    // and it fills 21696 bytes from audio offset 98304.
    void operator()(int index) {
        const std::size_t n = wet.size();
        const std::size_t from = static_cast<std::size_t>(index) * pieceFrames;
        const std::size_t to = std::min(from + pieceFrames, n);
        // A local copy per piece, because the writer keeps a reference to the counter and advances
        // it.
        std::uint32_t ditherCounter = ditherCounterAt(2 * from);
        Pcm24DitherWriter writer(ditherCounter, audio.subspan(6 * from, 6 * (to - from)));
        std::array<float, 2 * blockFrames> samples;
        for (std::size_t first = from; first < to; first += blockFrames) {
            const std::size_t count = std::min(blockFrames, to - first);
            blendBlock(first, count, samples.data());
            writer.put(std::span<const float>(samples.data(), 2 * count));
        }
        peaks[static_cast<std::size_t>(index)] = writer.peak();
    }

    void blendBlock(std::size_t first, std::size_t count, float* samples) const {
        if (mix >= 1.0f) {
            // Texture only: the loop frames unchanged, just the gain.
            for (std::size_t i = 0; i < count; ++i) {
                samples[2 * i] = wet[first + i].left * gain;
                samples[2 * i + 1] = wet[first + i].right * gain;
            }
        } else if (blend.period == 0) {
            // No dry frames exist, so only the wet share remains. It still has to be scaled by
            // mix, unlike in the branch above.
            for (std::size_t i = 0; i < count; ++i) {
                samples[2 * i] = (wet[first + i].left * mix) * gain;
                samples[2 * i + 1] = (wet[first + i].right * mix) * gain;
            }
        } else {
            blend.render(static_cast<std::int64_t>(first), static_cast<std::int64_t>(count), samples);
        }
    }
};

}  // namespace

// The pieces of one file, with the done flag of each, for a writer that waits for them in order.
struct ExportWavEncoding::Pieces {
    // Declared before encoding, which keeps references to blend and peaks. Members are built in
    // declaration order, and moving this object would leave those references behind.
    DryBlend blend;
    std::vector<std::int32_t> peaks;
    EncodingPieces encoding;
    // Sized once in the constructor and starting out false; atomics can't be moved, so the vector
    // must not grow.
    std::vector<std::atomic<bool>> done;
    std::mutex lock;
    std::condition_variable changed;
    PoolGroup group;  // last: queued once everything it uses is in place

    Pieces(const DryBlend& dryBlend, const std::vector<StereoFrame>& wet, float mix, float gain,
           std::span<std::uint8_t> audio, int count)
        : blend(dryBlend),
          peaks(static_cast<std::size_t>(count), 0),
          encoding{wet, blend, mix, gain, audio, peaks},
          done(static_cast<std::size_t>(count)),
          group(count, encodeOne, this) {}

    static void encodeOne(void* context, int index) {
        auto& pieces = *static_cast<Pieces*>(context);
        pieces.encoding(index);
        {
            // Setting the flag under the lock keeps a waiter from testing it, missing the
            // notification and then sleeping for good.
            const std::lock_guard guard(pieces.lock);
            // The release pairs with the acquire in await, so a thread that sees the flag also
            // sees the piece's bytes.
            pieces.done[static_cast<std::size_t>(index)].store(true, std::memory_order_release);
        }
        pieces.changed.notify_all();
    }

    // Encodes pieces nobody has taken yet while piece k is not done, then waits for it.
    void await(int k) {
        const std::atomic<bool>& flag = done[static_cast<std::size_t>(k)];
        // runOne may encode a different piece from k, so the flag is tested again after each one.
        while (!flag.load(std::memory_order_acquire))
            if (!group.runOne()) {
                std::unique_lock guard(lock);
                changed.wait(guard, [&flag] { return flag.load(std::memory_order_acquire); });
            }
    }
};

// The file span must hold the header plus 6 bytes per loop frame. The header is complete before
// any piece is queued.
ExportWavEncoding::ExportWavEncoding(const Loop& loop, double mix, double output,
                                     std::span<std::uint8_t> file) {
    const std::vector<StereoFrame>& wet = loop.frames;
    const std::size_t n = wet.size();
    std::vector<std::uint8_t> header;
    header.reserve(exportHeaderBytes);
    appendHeader(header, static_cast<std::uint32_t>(6 * n));
    std::memcpy(file.data(), header.data(), exportHeaderBytes);

    const float gain = exportGain(output);
    const float m = exportMix(mix);
    // A loop always refers to a source with frames; without one the dry signal is silence.
    static const std::vector<StereoFrame> none;
    const std::vector<StereoFrame>& dry = loop.source ? loop.source->frames : none;
    // A source longer than the loop is cut to the loop's length. A loop of 96000 frames over a
    // source of 48000 plays the source twice.
    const std::size_t period = std::min(n, dry.size());
    // The fade is a quarter of the period but at most 120 frames: a period of 200 gives 50, one of
    // 48000 gives 120.
    const DryBlend blend{wet.data(),
                         dry.data(),
                         static_cast<std::int64_t>(n),
                         static_cast<std::int64_t>(period),
                         std::min(0.25f * static_cast<float>(period), 120.0f),
                         loop.dryLevel,
                         m,
                         1.0f - m,
                         gain};
    // Rounds up, so 20000 frames make two pieces and an empty loop makes none.
    const int count = static_cast<int>((n + pieceFrames - 1) / pieceFrames);
    pieces_ = std::make_unique<Pieces>(blend, wet, m, gain, file.subspan(exportHeaderBytes, 6 * n), count);
}

// Defined here because destroying the unique_ptr needs the complete Pieces type, which the header
// only declares.
ExportWavEncoding::~ExportWavEncoding() = default;

void ExportWavEncoding::awaitBytes(std::size_t bytes) {
    // The header has been final since construction, so a request within it needs no waiting.
    if (bytes <= exportHeaderBytes) return;
    // Rounds up to whole frames, as a request may end inside one. For 1048576 bytes this gives
    // 174756 frames, so pieces 0 to 10 must be done.
    const std::size_t frames = (bytes - exportHeaderBytes + 5) / 6;
    const auto last = static_cast<int>((frames - 1) / pieceFrames);
    // The upper bound keeps a request beyond the end of the file, or an empty file, from indexing
    // a piece that doesn't exist.
    for (int k = 0; k <= std::min(last, static_cast<int>(pieces_->done.size()) - 1); ++k) pieces_->await(k);
}

double ExportWavEncoding::peak() {
    // The slots may be read only after every piece has finished, hence the join first.
    pieces_->group.join();
    const std::vector<std::int32_t>& peaks = pieces_->peaks;
    const std::int32_t peak = peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end());
    // A sample clipped at -8388608 makes the result slightly larger than 1.
    return peak / 8388607.0;
}

double encodeExportWavInto(const Loop& loop, double mix, double output, std::span<std::uint8_t> file) {
    ExportWavEncoding encoding(loop, mix, output, file);
    // Asking for the peak is also what waits for the encoding, so the file is complete on return.
    return encoding.peak();
}

std::vector<std::uint8_t> encodeExportWav(const Loop& loop, double mix, double output) {
    std::vector<std::uint8_t> bytes(exportWavBytes(loop));
    encodeExportWavInto(loop, mix, output, bytes);
    return bytes;
}

}  // namespace tl
