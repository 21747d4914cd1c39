// Real-time playback of the current loop into the host's output buffers.
#pragma once

#include <array>
#include <cstdint>

#include "engine/source.h"

namespace tl {

class Engine;

inline constexpr int maxNoteEvents = 256;
inline constexpr int standaloneBlockFrames = 512;
inline constexpr int loopCrossfadeFrames = 192;
inline constexpr int restartCrossfadeFrames = 96;

// One note event of a block, in the host's order.
struct NoteEvent {
    std::int32_t sampleOffset = 0;  // already clamped to 0..block length - 1
    std::int32_t pitch = 0;
    bool noteOn = false;
    float velocity = 1.0f;  // 0..1; 0 for a note-off
};

// The host's transport for one block.
struct TransportInfo {
    bool playing = false;
    bool musicalTimeValid = false;
    double positionQuarters = 0.0;
    double tempo = 0.0;  // 0 when the host gives none
};

// Owned by the audio thread; reset by `resetPlayback` only while no block runs.
struct PlaybackState {
    double position = 0.0;  // in loop frames
    double smoothedMix = 1.0;
    double smoothedGain = static_cast<float>(0.78 * 0.78);  // the default Output level's gain
    float fadeLevel = 0.0f;
    float velocity = 1.0f;
    std::uint8_t wasPreviewing = 0;
    std::uint64_t playedGeneration = 0;
    std::int32_t heldCount = 0;
    std::array<std::uint8_t, 128> noteHeld{};
    StereoFrame lastOutput{0.0f, 0.0f};
    StereoFrame crossfadeFrom{0.0f, 0.0f};
    std::int32_t crossfadeLeft = 0;
};

// Fills `frames` frames of both buffers. Takes no lock, allocates nothing and makes no system
// call. Both variants compute in single precision; the 64-bit one widens each stored sample.
// An engine built for the standalone application ignores notes and gates once per block.
void renderBlock(Engine& engine, float* left, float* right, std::int32_t frames,
                 const TransportInfo& transport, const NoteEvent* notes, std::int32_t noteCount);
void renderBlock(Engine& engine, double* left, double* right, std::int32_t frames,
                 const TransportInfo& transport, const NoteEvent* notes, std::int32_t noteCount);

// Returns playback to silence at the loop's start, as a requested reset does; for callers that
// know no block is running (activation and processing changes of the plug-in).
void resetPlayback(Engine& engine);

}  // namespace tl
