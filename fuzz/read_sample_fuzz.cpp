// Any bytes as a sample file: the reader either rejects them or returns a source within its
// invariants.
#include <cmath>
#include <cstdlib>

#include "audiofile/sample_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    tl::MemoryByteStream stream(std::span<const std::uint8_t>(data, size));
    const tl::SourceRef source = tl::readSampleFile(stream, "fuzz.wav");
    if (!source) return 0;
    const std::size_t n = source->frames.size();
    if (n < tl::minSourceFrames || n > tl::maxSourceFrames) std::abort();
    if (source->name != "fuzz.wav") std::abort();
    float peak = 0.0f;
    for (const tl::StereoFrame& f : source->frames) {
        if (!std::isfinite(f.left) || !std::isfinite(f.right)) std::abort();
        peak = std::fmax(peak, std::fmax(std::fabs(f.left), std::fabs(f.right)));
    }
    if (peak > 1.000001f || peak < 1e-7f) std::abort();
    return 0;
}
