// The complete description of a texture apart from its source sample.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tl {

// The values are written to saved states and index the style tables, so they must stay as they
// are.
enum class Style : std::int32_t { Atmospheric = 0, Rhythmic = 1, Glitch = 2, Drone = 3 };

// The order is shared by styleDefaults, dialNames, dialTooltips, the bits of dialLocks and the
// saved dial array. A new dial needs an entry in each table, and inserting one in the middle would
// shift the meaning of stored values.
enum class Dial : std::int32_t {
    Density = 0,
    GrainSize,
    Position,
    Pitch,
    Reverse,
    Stretch,
    Attack,
    Release,
    PanSpread,
    Filter,
    Delay,
    Reverb,
};

inline constexpr int styleCount = 4;
inline constexpr int dialCount = 12;
inline constexpr int maxBars = 16;
inline constexpr double renderRate = 48000.0;

using DialValues = std::array<float, dialCount>;

// One row per Style and one column per Dial, both in enum order.
inline constexpr std::array<DialValues, styleCount> styleDefaults = {{
    {0.56f, 0.68f, 0.73f, 0.50f, 0.48f, 0.61f, 0.64f, 0.79f, 0.73f, 0.73f, 0.24f, 0.44f},
    {0.56f, 0.32f, 0.53f, 0.50f, 0.09f, 0.32f, 0.025f, 0.52f, 0.46f, 0.89f, 0.29f, 0.16f},
    {0.66f, 0.15f, 0.87f, 0.50f, 0.37f, 0.22f, 0.055f, 0.21f, 0.91f, 0.98f, 0.19f, 0.08f},
    {0.67f, 0.90f, 0.38f, 0.00f, 0.55f, 0.96f, 0.89f, 0.87f, 0.80f, 0.57f, 0.21f, 0.65f},
}};

inline constexpr std::array<const char*, styleCount> styleNames = {"Atmospheric", "Rhythmic", "Glitch",
                                                                   "Drone"};

inline constexpr std::array<const char*, dialCount> dialNames = {
    "Density", "Grain size", "Position",   "Pitch",  "Reverse", "Stretch",
    "Attack",  "Release",    "Pan spread", "Filter", "Delay",   "Reverb"};

inline constexpr std::array<const char*, dialCount> dialTooltips = {
    "Adds more grains or fills more rhythmic steps.",
    "Sets the length of each grain before modulation.",
    "Scatters playback positions across the source sample.",
    "Transposes grains in semitones. Some styles add intervals.",
    "Sets the chance that a grain plays backward.",
    "Slows or speeds up the scan through the source.",
    "Fades in the start of each grain.",
    "Fades out the end of each grain.",
    "Spreads grains between the left and right channels.",
    "Sets the low-pass cutoff for the grains.",
    "Adds a tempo-synced ping-pong delay.",
    "Blends in a diffuse stereo reverb tail.",
};

// A plain value record, copied whole; the source it belongs to is kept beside it by every holder.
struct Settings {
    // A plain integer, so it can hold an unknown style from a stream until isValid rejects it.
    std::int32_t style = 0;
    std::int32_t barCount = 4;
    double tempo = 122.0;
    std::uint32_t seed = 271828;
    // One bit per dial, hence the limit of 4095 for twelve dials; barLocks has one bit for each of
    // 16 bars.
    std::uint32_t dialLocks = 0;
    std::uint32_t barLocks = 0;
    DialValues dials = styleDefaults[0];
    // Zero means that the bar uses `seed`.
    std::array<std::uint32_t, maxBars> barSeeds{};
    std::uint8_t syncToHost = 1;
    // 1 gives each bar its own source section; 0 selects the legacy layout, where every bar reads
    // the whole source.
    std::uint8_t mapped = 1;
    std::array<std::uint8_t, maxBars> order{};
    // Zero means no explicit order. Otherwise it must equal barCount, and the first entries of
    // `order` must be a permutation.
    std::int32_t orderCount = 0;

    float dial(Dial d) const { return dials[static_cast<std::size_t>(d)]; }
};

bool isValid(const Settings& settings);

// The editor's text for a dial value, such as "1584 ms" or "+12 st".
std::string dialDisplayText(int dial, float value);

// Frames in a minute at 48 kHz divided by the tempo: 120 BPM gives 24000. The tempo must not be
// zero.
inline double framesPerBeat(double tempo) {
    return 2880000.0 / tempo;
}
inline double framesPerBar(double tempo) {
    return 4.0 * framesPerBeat(tempo);
}
std::int32_t loopFrameCount(const Settings& settings);

}  // namespace tl
