// The built-in "Glass garden" phrase: six struck glass-like notes over four seconds.
#include <algorithm>
#include <cmath>

#include "engine/source.h"
#include "engine/worker_pool.h"

namespace tl {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr std::size_t malletFrames = 192000;

struct Strike {
    double onsetSeconds;
    int midiNote;
};

constexpr Strike strikes[] = {{0.0, 52}, {0.368, 59}, {0.74, 66}, {1.29, 68}, {1.71, 59}, {2.38, 64}};

constexpr std::size_t piecesFrames = 1000;  // frames per piece of the parallel build
constexpr int pieces = static_cast<int>(malletFrames / piecesFrames);

// Adds note n to frames [from, to).
void addStrike(std::vector<StereoFrame>& frames, int n, const Strike& strike, std::size_t from,
               std::size_t to) {
    const double frequency = 440.0 * std::exp2((strike.midiNote - 69) / 12.0);
    const double omega = (2.0 * pi) * frequency;
    const double decay = 1.75 + 0.06 * n;
    const float pan = static_cast<float>(n % 3 - 1) * 0.19f;
    const float gainLeft = 1.0f - pan;
    const float gainRight = 1.0f + pan;
    const std::size_t first = static_cast<std::size_t>(strike.onsetSeconds * 48000.0);
    for (std::size_t j = std::max(first, from); j < to; ++j) {
        const double t = static_cast<double>(j) / 48000.0;
        const double tau = std::max(t - strike.onsetSeconds, 0.0);
        const double phi = omega * tau;
        const double envelope =
            std::min((4.0 - t) * 10.0, 1.0) * (1.0 - std::exp(-180.0 * tau)) * std::exp(-decay * tau);
        const double tone = std::sin(std::exp(-6.0 * tau) * 0.65 * std::sin(2.003 * phi) + phi) +
                            0.28 * std::sin(2.006 * phi + 0.2) * std::exp(-2.8 * tau) +
                            0.11 * std::sin(4.08 * phi) * std::exp(-8.0 * tau);
        const float s = static_cast<float>(envelope * tone * 0.44);
        frames[j].left += s * gainLeft;
        frames[j].right += s * gainRight;
    }
}

// Every frame sums its notes in the same order whichever piece it falls in, so the pieces may run at once.
// The last pieces, where every note sounds, are the costliest: they are handed out first, so that the
// cheap early ones fill the gaps at the end.
struct MalletPieces {
    std::vector<StereoFrame>& frames;

    void operator()(int index) {
        const std::size_t from = static_cast<std::size_t>(pieces - 1 - index) * piecesFrames;
        for (int n = 0; n < 6; ++n) addStrike(frames, n, strikes[n], from, from + piecesFrames);
    }
};

static_assert(malletFrames % piecesFrames == 0);

}  // namespace

SourceRef makeGlassMallet() {
    auto source = std::make_shared<Source>();
    source->name = "Glass garden";
    source->frames.assign(malletFrames, StereoFrame{0.0f, 0.0f});
    MalletPieces build{source->frames};
    runInParallel(pieces, build);
    analyseSource(*source);
    return source;
}

}  // namespace tl
