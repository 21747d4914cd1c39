// WAV and AIFF files written in code, chunk by chunk, for the reader's tests and fuzz seeds.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

inline void putLe(Bytes& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putBe(Bytes& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putId(Bytes& out, const std::string& id) {
    for (char c : id) out.push_back(static_cast<std::uint8_t>(c));
}

struct Chunk {
    std::string id;
    Bytes body;
    std::optional<std::uint32_t> declaredSize;  // a size field that lies about the body
};

// A RIFF or FORM container; odd bodies get their pad byte.
inline Bytes container(const std::string& magic, const std::string& type, const std::vector<Chunk>& chunks,
                       bool bigEndian, std::optional<std::uint32_t> formSize = std::nullopt) {
    Bytes out;
    putId(out, magic);
    putLe(out, 0, 4);
    putId(out, type);
    for (const Chunk& c : chunks) {
        putId(out, c.id);
        const std::uint32_t size = c.declaredSize.value_or(static_cast<std::uint32_t>(c.body.size()));
        bigEndian ? putBe(out, size, 4) : putLe(out, size, 4);
        out.insert(out.end(), c.body.begin(), c.body.end());
        if (c.body.size() % 2) out.push_back(0);
    }
    const std::uint32_t size = formSize.value_or(static_cast<std::uint32_t>(out.size() - 8));
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<std::uint8_t>(bigEndian ? size >> (24 - 8 * i) : size >> (8 * i));
    return out;
}

struct WavFormat {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 48000;
    std::uint16_t bits = 16;
    std::optional<std::uint16_t> blockAlign;  // default: channels * bits / 8
    bool extensible = false;                  // tag 0xFFFE with `tag` as the sub-format, 40 bytes
};

inline Chunk wavFmt(const WavFormat& f) {
    Bytes b;
    putLe(b, f.extensible ? 0xFFFE : f.tag, 2);
    putLe(b, f.channels, 2);
    putLe(b, f.rate, 4);
    const std::uint16_t align = f.blockAlign.value_or(static_cast<std::uint16_t>(f.channels * (f.bits / 8)));
    putLe(b, std::uint64_t{f.rate} * align, 4);
    putLe(b, align, 2);
    putLe(b, f.bits, 2);
    if (f.extensible) {
        putLe(b, 22, 2);
        putLe(b, f.bits, 2);
        putLe(b, f.channels == 2 ? 3 : 4, 4);
        putLe(b, f.tag, 2);
        const std::uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), guidTail, guidTail + 14);
    }
    return {"fmt ", b, std::nullopt};
}

inline Bytes wavFile(const WavFormat& f, const Bytes& samples) {
    return container("RIFF", "WAVE", {wavFmt(f), {"data", samples, std::nullopt}}, false);
}

// 80-bit extended float of a positive integer rate.
inline void putExtended(Bytes& out, double rate) {
    int exponent = 0;
    const double mantissa = std::frexp(rate, &exponent);  // rate = mantissa * 2^exponent, 0.5 <= m < 1
    putBe(out, static_cast<std::uint64_t>(exponent - 1 + 16383), 2);
    putBe(out, static_cast<std::uint64_t>(std::ldexp(mantissa, 64)), 8);
}

struct AiffFormat {
    std::uint16_t channels = 1;
    std::uint32_t frames = 0;  // the COMM frame count
    std::uint16_t bits = 16;
    double rate = 48000.0;
    std::string compression;  // empty for plain AIFF, else AIFF-C with this type
};

inline Chunk aiffComm(const AiffFormat& f) {
    Bytes b;
    putBe(b, f.channels, 2);
    putBe(b, f.frames, 4);
    putBe(b, f.bits, 2);
    putExtended(b, f.rate);
    if (!f.compression.empty()) {
        putId(b, f.compression);
        b.push_back(0);  // empty compression name (a Pascal string with its pad)
        b.push_back(0);
    }
    return {"COMM", b, std::nullopt};
}

inline Chunk ssnd(const Bytes& samples, std::uint32_t offset = 0) {
    Bytes b;
    putBe(b, offset, 4);
    putBe(b, 0, 4);
    b.insert(b.end(), offset, 0);
    b.insert(b.end(), samples.begin(), samples.end());
    return {"SSND", b, std::nullopt};
}

inline Bytes aiffFile(const AiffFormat& f, const Bytes& samples) {
    return container("FORM", f.compression.empty() ? "AIFF" : "AIFC", {aiffComm(f), ssnd(samples)}, true);
}

// Samples of a sine of `hz` at `rate`, amplitude `level`, as two's complement integers of `bits`.
inline Bytes sineInts(std::size_t frames, int channels, double rate, int bits, bool bigEndian,
                      double hz = 441.0, double level = 0.5) {
    Bytes out;
    out.reserve(frames * channels * (bits / 8));
    const double full = std::ldexp(1.0, bits - 1) - 1.0;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double v = level * std::sin(6.283185307179586 * hz * (double(i) / rate) + c);
            const auto s = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::lround(v * full)));
            bigEndian ? putBe(out, s, bits / 8) : putLe(out, s, bits / 8);
        }
    return out;
}

// IEEE samples as their raw bytes; Word is the unsigned integer of the float's size.
template <typename Word, typename Float>
Bytes floatBytes(const std::vector<Float>& values, bool bigEndian) {
    static_assert(sizeof(Word) == sizeof(Float));
    Bytes out;
    for (Float v : values) {
        Word u;
        std::memcpy(&u, &v, sizeof u);
        bigEndian ? putBe(out, u, int{sizeof u}) : putLe(out, u, int{sizeof u});
    }
    return out;
}

inline Bytes floats32(const std::vector<float>& values, bool bigEndian = false) {
    return floatBytes<std::uint32_t>(values, bigEndian);
}

inline Bytes floats64(const std::vector<double>& values, bool bigEndian = false) {
    return floatBytes<std::uint64_t>(values, bigEndian);
}

}  // namespace fixture
