/*
 * Reads a WAV or AIFF stream into a prepared source. The chunk walk fills a Format, isSupported
 * narrows it to the layouts the decoders handle, and decodeFrames turns the sample bytes into
 * stereo float frames block by block. Frames already at the render rate go straight into the
 * source, while others are gathered in a ConverterInput and resampled by convertTo48k. The order
 * matters: the frame size used as a divisor is known to be non-zero only after isSupported has
 * passed. A failure at any stage returns null, so no partial source gets out.
 */
#include "audiofile/sample_reader.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "audiofile/rate_converter.h"
#include "engine/settings.h"

namespace tl {
namespace {

// Bounds the work on a file made up of a great many tiny chunks.
constexpr std::uint64_t maxChunks = 8192;
// Must cover the highest offset the format readers touch, which is byte 25 of an extensible WAV
// format.
constexpr std::size_t formatBytesKept = 64;
constexpr std::size_t blockBytes = 16384;
constexpr double keptSeconds = 30.0;
constexpr std::uint64_t converterExtraFrames = 20;  // feeds the filter at the 30-second cut

enum class Container { Wav, Aiff, Aifc };
enum class Encoding { Unsigned, Signed, Float };

// Filled by walkChunks and the format readers. The initial zero channel count makes isSupported
// reject a Format whose format chunk was never seen.
struct Format {
    Container container = Container::Wav;
    bool haveFormat = false;
    bool haveData = false;
    std::uint32_t channels = 0;
    std::uint32_t bits = 0;
    std::uint32_t blockAlign = 0;
    double rate = 0.0;
    Encoding encoding = Encoding::Signed;
    bool littleEndianSamples = true;
    std::uint64_t declaredFrames = 0;  // AIFF only; 0 means "use the data size"
    std::uint64_t dataStart = 0;
    std::uint64_t dataSize = 0;
};

// The byte readers widen to an unsigned type before shifting, so a high byte never lands in the
// sign bit of an int.
std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8);
}
std::uint32_t le32(const std::uint8_t* p) {
    return le16(p) | (le16(p + 2) << 16);
}
std::uint32_t be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t be32(const std::uint8_t* p) {
    return (be16(p) << 16) | be16(p + 2);
}
std::uint64_t be64(const std::uint8_t* p) {
    return (std::uint64_t{be32(p)} << 32) | be32(p + 4);
}
bool isId(const std::uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// `size` is the size declared by the chunk, while `body` holds at most its first 64 bytes, so the
// checks are on `size` and the offsets stay small.
bool readWavFormat(const std::uint8_t* body, std::uint64_t size, Format& format) {
    if (size < 16) return false;
    std::uint32_t tag = le16(body);
    if (size >= 40 && tag == 0xFFFE) {
        if (le16(body + 16) < 22) return false;
        tag = le16(body + 24);  // the first 16 bits of the sub-format identifier
    }
    // Tag 1 is integer PCM and 3 is IEEE float. An extensible tag in a chunk under 40 bytes was
    // not replaced above and fails here.
    if (tag != 1 && tag != 3) return false;
    format.channels = le16(body + 2);
    format.rate = static_cast<double>(le32(body + 4));
    format.blockAlign = le16(body + 12);
    format.bits = le16(body + 14);
    // Integers are marked Signed even at 8 bits; decoderFor picks the unsigned decoder for 8-bit
    // WAV from the container.
    format.encoding = tag == 3 ? Encoding::Float : Encoding::Signed;
    format.littleEndianSamples = true;
    return true;
}

// AIFF-C adds a 4-byte compression type after the 18 common bytes, hence 22. For the rate, 44 100
// is stored as exponent 16398 and mantissa 44 100 x 2^48; 16398 - 16446 = -48 scales it back.
bool readAiffFormat(const std::uint8_t* body, std::uint64_t size, Format& format) {
    const bool compressed = format.container == Container::Aifc;
    if (size < (compressed ? 22u : 18u)) return false;
    format.channels = be16(body);
    format.declaredFrames = be32(body + 2);
    format.bits = be16(body + 6);
    // 80-bit extended: the whole 16-bit field (sign included) is the biased exponent.
    format.rate = std::ldexp(static_cast<double>(be64(body + 10)), static_cast<int>(be16(body + 8)) - 16446);
    format.encoding = Encoding::Signed;
    format.littleEndianSamples = false;
    if (!compressed) return true;
    // The type decides byte order and encoding only. The sample width still comes from the bits
    // field, which isSupported checks later.
    const std::uint8_t* type = body + 18;
    if (isId(type, "sowt")) {
        format.littleEndianSamples = true;
    } else if (isId(type, "fl32") || isId(type, "FL32") || isId(type, "fl64") || isId(type, "FL64")) {
        format.encoding = Encoding::Float;
    } else if (!(isId(type, "NONE") || isId(type, "twos") || isId(type, "in24") || isId(type, "in32"))) {
        return false;
    }
    return true;
}

// Walks the chunks from offset 12 until both a format and a data chunk have been seen.
bool walkChunks(ByteStream& stream, std::uint64_t formSize, Format& format) {
    const bool wav = format.container == Container::Wav;
    // The form size leaves out the 8 bytes of the form's own identifier and size field. Sums are
    // kept in 64 bits, so 32-bit sizes from the file cannot wrap them.
    const std::uint64_t formEnd = formSize + 8;
    std::uint64_t offset = 12;
    for (std::uint64_t examined = 0;;) {
        std::uint8_t header[8];
        // Seeks every time, since handling the previous chunk may have stopped anywhere inside it.
        if (!stream.seek(offset) || !readExactly(stream, header, sizeof header)) return false;
        const std::uint64_t size = wav ? le32(header + 4) : be32(header + 4);
        const std::uint64_t body = offset + 8;
        if (body + size > formEnd) return false;
        ++examined;
        if (isId(header, wav ? "fmt " : "COMM")) {
            std::array<std::uint8_t, formatBytesKept> bytes{};
            // A longer chunk is cut to the buffer and a shorter one leaves zeros behind it; the
            // readers still get the declared size.
            if (!readExactly(stream, bytes.data(), std::min<std::uint64_t>(size, formatBytesKept)))
                return false;
            if (!(wav ? readWavFormat(bytes.data(), size, format)
                      : readAiffFormat(bytes.data(), size, format)))
                return false;
            format.haveFormat = true;
        } else if (wav && isId(header, "data")) {
            // Only the position is noted, because the format chunk may come later; decodeFrames
            // seeks back to it.
            format.dataStart = body;
            format.dataSize = size;
            format.haveData = true;
        } else if (!wav && isId(header, "SSND")) {
            std::uint8_t ssnd[8];
            if (size < 8 || !readExactly(stream, ssnd, sizeof ssnd)) return false;
            // The first field of SSND is an offset to the samples, counted after the 8 bytes just
            // read. With offset 0 and a chunk size of 1008, the data is 1000 bytes long.
            const std::uint64_t skip = std::uint64_t{be32(ssnd)} + 8;
            if (skip > size) return false;
            format.dataStart = body + skip;
            format.dataSize = size - skip;
            format.haveData = true;
        }
        if (format.haveFormat && format.haveData) return true;
        // Chunks start at even offsets: a 5-byte chunk at 12 ends at 25, so the next one starts at
        // 26.
        offset = body + size + (size & 1);
        // Past formSize, another 8-byte header would no longer fit before formEnd. Data without a
        // format is let through here and then fails isSupported.
        if (offset > formSize || examined >= maxChunks) return format.haveData;
    }
}

std::optional<Format> readFormat(ByteStream& stream) {
    std::uint8_t head[12];
    if (!readExactly(stream, head, sizeof head)) return std::nullopt;
    Format format;
    if (isId(head, "FORM") && isId(head + 8, "AIFF")) {
        format.container = Container::Aiff;
    } else if (isId(head, "FORM") && isId(head + 8, "AIFC")) {
        format.container = Container::Aifc;
    } else if (isId(head, "RIFF") && isId(head + 8, "WAVE")) {
        format.container = Container::Wav;
    } else {
        return std::nullopt;
    }
    // The size field follows the byte order of the container, not that of the samples, which can
    // differ in AIFF-C.
    const std::uint64_t formSize = format.container == Container::Wav ? le32(head + 4) : be32(head + 4);
    // The smallest form holds the 4-byte form type and one 8-byte chunk header.
    if (formSize < 12 || !walkChunks(stream, formSize, format)) return std::nullopt;
    return format;
}

// The decoders rely on this check: decoderFor treats any channel count but 2 as mono and any
// integer width it does not list as 32 bits.
bool isSupported(const Format& f) {
    if (f.channels != 1 && f.channels != 2) return false;
    // Written as a negated range test so that a NaN would be rejected too.
    if (!(f.rate >= 1000.0 && f.rate <= 384000.0)) return false;
    const bool bitsOk = f.encoding == Encoding::Float
                            ? (f.bits == 32 || f.bits == 64)
                            : (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    if (!bitsOk) return false;
    // Requires tightly packed WAV frames, as the decoders step by the sample width: stereo 24-bit
    // must have a block size of 2 x 3 = 6.
    return f.container != Container::Wav || f.channels * (f.bits / 8) == f.blockAlign;
}

// One sample of Bytes bytes, assembled in the sample byte order and scaled to the nominal -1..1.
template <int Bytes, bool Little, Encoding E>
inline float decodeSample(const std::uint8_t* p) {
    std::uint64_t u = 0;
    for (int b = 0; b < Bytes; ++b) {
        const int shift = Little ? 8 * b : 8 * (Bytes - 1 - b);
        u |= std::uint64_t{p[b]} << shift;
    }
    if constexpr (E == Encoding::Float) {
        if constexpr (Bytes == 4) {
            float f;
            const std::uint32_t u32 = static_cast<std::uint32_t>(u);
            std::memcpy(&f, &u32, sizeof f);
            return f;
        } else {
            double d;
            std::memcpy(&d, &u, sizeof d);
            // A double beyond the float range becomes infinite here, which decodeBlock then
            // reports as not finite.
            return static_cast<float>(d);
        }
    } else if constexpr (E == Encoding::Unsigned) {
        // Unsigned samples are centred on 128: 0 gives -1, 128 gives 0 and 255 gives 127/128.
        return static_cast<float>(static_cast<int>(u) - 128) * (1.0f / 128);
    } else {
        constexpr int bits = 8 * Bytes;
        // Moves the sample's sign bit to bit 31, then shifts back arithmetically to extend it:
        // 24-bit 0xFFFFFF becomes 0xFFFFFF00 and then -1.
        const std::int32_t s =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(u) << (32 - bits)) >> (32 - bits);
        // Multiplying by 2^-(bits-1) is exact, so it equals the division by 2^(bits-1).
        constexpr float scale = 1.0f / static_cast<float>(1ull << (bits - 1));
        return static_cast<float>(s) * scale;
    }
}

// Stores four decoded samples: two stereo frames, or four mono frames with equal channels.
template <int Channels>
inline void storeSamples(__m128 v, StereoFrame* out) {
    // Relies on a StereoFrame being two adjacent floats, left then right, without padding.
    float* f = reinterpret_cast<float*>(out);
    if constexpr (Channels == 2) {
        _mm_storeu_ps(f, v);
    } else {
        // Unpacking a vector with itself doubles each sample, so a b c d is written as a a b b and
        // c c d d.
        _mm_storeu_ps(f, _mm_unpacklo_ps(v, v));
        _mm_storeu_ps(f + 4, _mm_unpackhi_ps(v, v));
    }
}

// The common little-endian 16- and 24-bit integers, four samples per step, with the same exact
// conversion as decodeSample. Returns the frames done; it stops while 16 bytes can still be
// loaded, leaving the rest to the scalar loop.
template <int Bytes, int Channels>
std::size_t decodeLittleIntegers(const std::uint8_t* bytes, std::size_t frames, StereoFrame* out) {
    constexpr std::size_t groupFrames = 4 / Channels;
    constexpr std::size_t groupBytes = 4 * Bytes;
    const std::size_t totalBytes = frames * Bytes * Channels;
    std::size_t done = 0;
    if constexpr (Bytes == 3) {
        // Puts each 3-byte sample into the top of a 32-bit lane with a zero byte below it, so that
        // the arithmetic shift by 8 both aligns it and extends its sign.
        const __m128i spread = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
        const __m128 scale = _mm_set1_ps(0x1p-23f);
        // Each step loads 16 bytes but uses only 12, so the bound is on the load. For 8 stereo
        // frames, 48 bytes, it runs at 0, 12 and 24 and leaves the last 2 frames to decodeBlock.
        for (std::size_t at = 0; at + 16 <= totalBytes && done + groupFrames <= frames; at += groupBytes) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i ints = _mm_srai_epi32(_mm_shuffle_epi8(raw, spread), 8);
            storeSamples<Channels>(_mm_mul_ps(_mm_cvtepi32_ps(ints), scale), out + done);
            done += groupFrames;
        }
    } else if constexpr (Bytes == 2) {
        const __m128 scale = _mm_set1_ps(0x1p-15f);
        // Here all 16 loaded bytes are used: 8 samples, which make 4 stereo or 8 mono frames.
        for (std::size_t at = 0; at + 16 <= totalBytes; at += 16) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i low = _mm_cvtepi16_epi32(raw);
            const __m128i high = _mm_cvtepi16_epi32(_mm_srli_si128(raw, 8));
            storeSamples<Channels>(_mm_mul_ps(_mm_cvtepi32_ps(low), scale), out + done);
            storeSamples<Channels>(_mm_mul_ps(_mm_cvtepi32_ps(high), scale), out + done + groupFrames);
            done += 2 * groupFrames;
        }
    }
    return done;
}

// Decodes `frames` frames; false when a float sample is not finite.
template <int Bytes, bool Little, Encoding E, int Channels>
bool decodeBlock(const std::uint8_t* bytes, std::size_t frames, StereoFrame* out) {
    std::size_t i = 0;
    if constexpr (Little && E == Encoding::Signed && (Bytes == 2 || Bytes == 3))
        i = decodeLittleIntegers<Bytes, Channels>(bytes, frames, out);
    // The scalar loop resumes at the first frame the vector code left over.
    bytes += i * Bytes * Channels;
    bool finite = true;
    for (; i < frames; ++i) {
        const float left = decodeSample<Bytes, Little, E>(bytes);
        const float right = Channels == 2 ? decodeSample<Bytes, Little, E>(bytes + Bytes) : left;
        bytes += Bytes * Channels;
        // Integer samples cannot be infinite or NaN, so only float formats pay for the test.
        if constexpr (E == Encoding::Float) finite = finite && std::isfinite(left) && std::isfinite(right);
        out[i] = {left, right};
    }
    return finite;
}

using BlockDecoder = bool (*)(const std::uint8_t*, std::size_t, StereoFrame*);

template <int Bytes, bool Little, Encoding E>
BlockDecoder decoderFor(std::uint32_t channels) {
    return channels == 2 ? &decodeBlock<Bytes, Little, E, 2> : &decodeBlock<Bytes, Little, E, 1>;
}

// Turns the run-time format into one fully specialised decodeBlock, so the choice is made once per
// file and not per sample.
template <bool Little>
BlockDecoder decoderFor(const Format& f) {
    if (f.encoding == Encoding::Float)
        return f.bits == 32 ? decoderFor<4, Little, Encoding::Float>(f.channels)
                            : decoderFor<8, Little, Encoding::Float>(f.channels);
    switch (f.bits) {
        case 8:
            // 8-bit samples are unsigned in WAV and signed in AIFF.
            return f.container == Container::Wav ? decoderFor<1, Little, Encoding::Unsigned>(f.channels)
                                                 : decoderFor<1, Little, Encoding::Signed>(f.channels);
        case 16:
            return decoderFor<2, Little, Encoding::Signed>(f.channels);
        case 24:
            return decoderFor<3, Little, Encoding::Signed>(f.channels);
        default:
            return decoderFor<4, Little, Encoding::Signed>(f.channels);
    }
}

// Reads `count` frames from the data start in 16 KiB blocks and hands each decoded block to
// `sink(frames, n)`.
template <typename Sink>
bool decodeFrames(ByteStream& stream, const Format& f, std::uint64_t count, Sink&& sink) {
    if (!stream.seek(f.dataStart)) return false;
    const BlockDecoder decode = f.littleEndianSamples ? decoderFor<true>(f) : decoderFor<false>(f);
    const std::size_t frameBytes = f.channels * (f.bits / 8);
    // Rounded down to whole frames: with 6-byte frames a block holds 2730 of them and uses 16 380
    // bytes.
    const std::size_t blockFrames = blockBytes / frameBytes;
    std::array<std::uint8_t, blockBytes> block;
    std::vector<StereoFrame> decoded(blockFrames);
    for (std::uint64_t done = 0; done < count;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(blockFrames, count - done));
        if (!readExactly(stream, block.data(), n * frameBytes)) return false;
        if (!decode(block.data(), n, decoded.data())) return false;
        // The buffer is overwritten by the next block, so the sink has to copy what it wants to
        // keep.
        sink(decoded.data(), n);
        done += n;
    }
    return true;
}

}  // namespace

SourceRef readSampleFile(ByteStream& stream, std::string name) {
    const std::optional<Format> found = readFormat(stream);
    if (!found || !isSupported(*found)) return nullptr;
    const Format& f = *found;

    const std::uint64_t frameBytes = f.channels * (f.bits / 8);
    // The division drops an incomplete frame at the end of the data.
    const std::uint64_t available = f.dataSize / frameBytes;
    if (available == 0) return nullptr;
    // A declared frame count can shorten the data but never extend it.
    const std::uint64_t usable =
        f.declaredFrames != 0 && f.declaredFrames < available ? f.declaredFrames : available;
    // At 44 100 Hz this is at most 1 323 000 + 20 frames.
    const std::uint64_t toRead =
        std::min(static_cast<std::uint64_t>(std::ceil(keptSeconds * f.rate)) + converterExtraFrames, usable);

    // A file too short for the frames to be read fails at the short read anyway; failing here
    // spares allocating for data that is not there.
    const std::uint64_t streamBytes = stream.size();
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (f.dataStart > streamBytes || toRead * frameBytes > streamBytes - f.dataStart) return nullptr;

    auto source = std::make_shared<Source>();
    source->name = std::move(name);
    std::vector<StereoFrame>& frames = source->frames;
    if (f.rate == renderRate) {
        frames.reserve(toRead);
        const bool read = decodeFrames(stream, f, toRead, [&](const StereoFrame* block, std::size_t n) {
            frames.insert(frames.end(), block, block + n);
        });
        if (!read) return nullptr;
        // No filter runs on this path, so frames beyond the cap are simply dropped.
        frames.resize(std::min<std::uint64_t>(toRead, maxSourceFrames));
    } else {
        const double ratio = f.rate / renderRate;
        // Computed from all usable frames, not from those read, and capped while still a double.
        // One second at 44 100 Hz has the ratio 0.91875 and gives 48 000 frames.
        const double exact = std::round(static_cast<double>(usable) / ratio);
        const std::size_t outputCount = static_cast<std::size_t>(std::min(exact, double(maxSourceFrames)));
        // Rejects a sample that is too short before any of its data is read.
        if (outputCount < minSourceFrames) return nullptr;
        ConverterInput input(toRead);
        const bool read = decodeFrames(
            stream, f, toRead, [&](const StereoFrame* block, std::size_t n) { input.append(block, n); });
        if (!read) return nullptr;
        convertTo48k(input, ratio, outputCount, frames);
    }
    // Compares `usable`, since `toRead` is already cut. Exactly 30 seconds does not count as
    // truncated, but one frame more does.
    source->truncated = static_cast<double>(usable) > keptSeconds * f.rate;
    if (!analyseSource(*source)) return nullptr;
    return source;
}

}  // namespace tl
