// Writes the seed corpus of the sample reader's fuzz target: small valid WAV and AIFF files of
// every accepted layout. seeds_read_sample FOLDER
#include <string>
#include <vector>

#include "fuzz/seed_files.h"
#include "tests/audiofile/sample_fixtures.h"

namespace {

using fixture::Bytes;

// Builds small sample files in memory, each a name with its bytes, and writes them out as corpus
// files. seeds() makes the audio data and wraps it in WAV or AIFF headers through the fixture
// helpers. main then turns each entry into the SeedFile form that writeSeedFiles takes.
struct Seed {
    const char* name;
    Bytes bytes;
};

std::vector<Seed> seeds() {
    const std::size_t frames = 80;
    // Fixes the length at 80 frames for most integer layouts. The 96000 and 1000 Hz entries call
    // sineInts directly because they need lengths of their own, 400 and 50 frames.
    auto ints = [&](int channels, double rate, int bits, bool bigEndian) {
        return fixture::sineInts(frames, channels, rate, bits, bigEndian);
    };
    std::vector<float> floats(2 * frames);
    // The 160 values serve as 80 stereo frames and step from -0.4 to 0.4. The period of 17 is odd,
    // so the two channels do not carry the same sequence in step.
    for (std::size_t i = 0; i < floats.size(); ++i) floats[i] = static_cast<float>(i % 17) / 20.0f - 0.4f;
    // Widening float to double is exact, so the 64-bit files hold the same sample values as the
    // 32-bit ones.
    const std::vector<double> doubles(floats.begin(), floats.end());
    return {
        {"pcm8.wav", fixture::wavFile({.bits = 8},
                                      [&] {
                                          Bytes b = ints(1, 48000, 8, false);
                                          // WAV stores 8-bit samples unsigned with silence at 128,
                                          // so the signed bytes are shifted: 0 becomes 128, and
                                          // -128, held as 128, wraps to 0. The 8-bit AIFF entry
                                          // stays signed and needs no shift.
                                          for (auto& v : b) v = static_cast<std::uint8_t>(v + 128);
                                          return b;
                                      }())},
        {"pcm16-44100.wav", fixture::wavFile({.rate = 44100}, ints(1, 44100, 16, false))},
        {"pcm24-stereo.wav", fixture::wavFile({.channels = 2, .bits = 24}, ints(2, 48000, 24, false))},
        {"pcm32-96000.wav",
         fixture::wavFile({.rate = 96000, .bits = 32}, fixture::sineInts(400, 1, 96000, 32, false))},
        {"float32.wav", fixture::wavFile({.tag = 3, .channels = 2, .bits = 32}, fixture::floats32(floats))},
        {"float64.wav", fixture::wavFile({.tag = 3, .channels = 2, .bits = 64}, fixture::floats64(doubles))},
        {"extensible.wav", fixture::wavFile({.tag = 3, .channels = 2, .bits = 32, .extensible = true},
                                            fixture::floats32(floats))},
        {"pcm16-1000.wav",
         fixture::wavFile({.rate = 1000}, fixture::sineInts(50, 1, 1000, 16, false, 100.0))},
        {"pcm16.aiff", fixture::aiffFile({.channels = 2}, ints(2, 48000, 16, true))},
        {"pcm8-22050.aiff", fixture::aiffFile({.bits = 8, .rate = 22050}, ints(1, 22050, 8, true))},
        {"sowt.aifc", fixture::aiffFile({.bits = 16, .compression = "sowt"}, ints(1, 48000, 16, false))},
        {"in24.aifc", fixture::aiffFile({.bits = 24, .compression = "in24"}, ints(1, 48000, 24, true))},
        {"fl32.aifc", fixture::aiffFile({.channels = 2, .bits = 32, .compression = "fl32"},
                                        fixture::floats32(floats, true))},
        {"FL64.aifc", fixture::aiffFile({.channels = 2, .bits = 64, .compression = "FL64"},
                                        fixture::floats64(doubles, true))},
    };
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fuzz_seeds::SeedFile> files;
    for (const Seed& seed : seeds())
        files.push_back({seed.name, std::string(seed.bytes.begin(), seed.bytes.end())});
    return fuzz_seeds::writeSeedFiles(argc, argv, files);
}
