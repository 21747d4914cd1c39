#include "audiofile/export_wav.h"

#include <algorithm>
#include <cmath>

namespace tl {
namespace {

constexpr std::uint32_t counterStep = 0x3C6EF372u;  // twice the golden-ratio increment

float ditherUniform(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return static_cast<float>((v >> 8) ^ (v >> 24)) * 0x1p-24f;
}

// Round half away from zero; `c` is already within the 24-bit range.
std::int32_t roundHalfAway(double c) {
    double whole = std::trunc(c);
    const double rest = c - whole;
    if (rest >= 0.5) whole += 1.0;
    if (rest <= -0.5) whole -= 1.0;
    return static_cast<std::int32_t>(whole);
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

void appendHeader(std::vector<std::uint8_t>& out, std::uint32_t dataBytes) {
    appendId(out, "RIFF");
    appendU32(out, dataBytes + 36);
    appendId(out, "WAVE");
    appendId(out, "fmt ");
    appendU32(out, 16);
    appendU16(out, 1);  // integer PCM
    appendU16(out, 2);
    appendU32(out, 48000);
    appendU32(out, 48000 * 6);
    appendU16(out, 6);
    appendU16(out, 24);
    appendId(out, "data");
    appendU32(out, dataBytes);
}

float exportGain(double output) {
    if (!std::isfinite(output)) return 0.0f;
    const double o = std::clamp(output, 0.0, 1.0);
    return static_cast<float>(o * o);
}

float exportMix(double mix) {
    return std::isfinite(mix) ? static_cast<float>(std::clamp(mix, 0.0, 1.0)) : 0.0f;
}

}  // namespace

void Pcm24DitherWriter::put(float sample) {
    const std::uint32_t s = counter_;
    counter_ = s + counterStep;
    std::int32_t value = 0;
    if (sample != 0.0f && !std::isnan(sample)) {
        const float a = ditherUniform(s + 0x9E3779B9u);
        const float b = ditherUniform(s + counterStep);
        const double dither = static_cast<double>(a - b) * 0.95;
        const double c = static_cast<double>(sample) * 8388607.0 + dither;
        value = roundHalfAway(std::clamp(c, -8388608.0, 8388607.0));
    }
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 16));
}

std::vector<std::uint8_t> encodeExportWav(const Loop& loop, double mix, double output) {
    const std::vector<StereoFrame>& wet = loop.frames;
    const std::size_t n = wet.size();
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(6 * n);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(exportHeaderBytes + 6 * n);
    appendHeader(bytes, dataBytes);

    const float gain = exportGain(output);
    const float m = exportMix(mix);
    std::uint32_t ditherCounter = ditherStart;
    Pcm24DitherWriter writer(ditherCounter, bytes);

    if (m >= 1.0f) {
        for (const StereoFrame& f : wet) {
            writer.put(f.left * gain);
            writer.put(f.right * gain);
        }
        return bytes;
    }

    // The plain source repeats from the loop's start every P frames, faded in and out at each
    // repetition and before the loop's end, as playback blends it.
    const std::vector<StereoFrame>& dry = loop.source->frames;
    const std::size_t period = std::min(n, dry.size());
    const float fadeFrames = std::min(0.25f * static_cast<float>(period), 120.0f);
    const float dryLevel = loop.dryLevel;
    const float wetShare = m;
    const float dryShare = 1.0f - m;
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i, ++j) {
        if (j == period) j = 0;
        const std::size_t d = std::min({n - 1 - i, period - 1 - j, j});
        const float e = std::min(static_cast<float>(d) / fadeFrames, 1.0f) * dryLevel;
        const float left = wet[i].left * wetShare + (dry[j].left * e) * dryShare;
        const float right = wet[i].right * wetShare + (dry[j].right * e) * dryShare;
        writer.put(left * gain);
        writer.put(right * gain);
    }
    return bytes;
}

}  // namespace tl
