// Any bytes as raw frames: analysis either rejects them or leaves a source within its invariants.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/source.h"

// Copies the input into whole stereo frames, dropping a partial last one, and aborts when an
// accepted source breaks a bound; a rejected one simply ends the run.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    tl::Source source;
    source.frames.resize(size / sizeof(tl::StereoFrame));
    if (!source.frames.empty())
        std::memcpy(source.frames.data(), data, source.frames.size() * sizeof(tl::StereoFrame));
    if (!tl::analyseSource(source)) return 0;
    float peak = 0.0f;
    for (const tl::StereoFrame& f : source.frames) {
        if (!std::isfinite(f.left) || !std::isfinite(f.right)) std::abort();
        peak = std::fmax(peak, std::fmax(std::fabs(f.left), std::fabs(f.right)));
    }
    // An accepted source without frames, or with only zeros, leaves the peak at 0 and fails the
    // lower bound.
    if (peak > 1.000001f || peak < 1e-7f) std::abort();
    for (std::size_t i = 1; i < source.onsets.size(); ++i)
        if (source.onsets[i] <= source.onsets[i - 1]) std::abort();
    return 0;
}
