// Writes the seed corpus of the source analysis fuzz target: raw stereo frames long enough to be
// analysed, quiet and loud, with and without onsets. seeds_analyse_source FOLDER
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/source.h"
#include "fuzz/seed_files.h"

namespace {

// Frames of a decaying tone struck every `strikeEvery` frames, scaled by `level`.
fuzz_seeds::SeedFile frames(const char* name, std::size_t count, std::size_t strikeEvery, float level) {
    std::vector<tl::StereoFrame> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto sinceStrike = static_cast<float>(i % strikeEvery);
        const float v = level * std::exp(-sinceStrike / 200.0f) * std::sin(0.05f * static_cast<float>(i));
        out[i] = {v, -0.5f * v};
    }
    std::string bytes(count * sizeof(tl::StereoFrame), '\0');
    std::memcpy(bytes.data(), out.data(), bytes.size());
    return {name, bytes};
}

}  // namespace

int main(int argc, char** argv) {
    return fuzz_seeds::writeSeedFiles(argc, argv,
                                      {
                                          frames("shortest", tl::minSourceFrames, 1000, 0.5f),
                                          frames("strikes", 4800, 480, 0.8f),
                                          frames("one-ringing-tone", 3000, 100000, 0.3f),
                                          frames("too-loud", 2400, 600, 4.0f),
                                          frames("nearly-silent", 1200, 300, 2e-7f),
                                      });
}
