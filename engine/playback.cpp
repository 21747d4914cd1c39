#include "engine/playback.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace tl {
namespace {

constexpr double fadeSeconds = 0.004;
constexpr int maxDryFadeFrames = 120;

float gainOf(double output) {
    if (!std::isfinite(output)) return 0.0f;
    const double level = std::clamp(output, 0.0, 1.0);
    return static_cast<float>(level * level);
}

PlaybackState resetState(const Engine& engine) {
    PlaybackState state;
    state.smoothedMix = engine.mix.load();
    state.smoothedGain = gainOf(engine.output.load());
    return state;
}

bool tempoInRange(double tempo) {
    return tempo >= 40.0 && tempo <= 300.0;
}

double wrapped(double position, double length) {
    return position - length * std::floor(position / length);
}

// Publishes the loop this block will play in inUseSlot and confirms that it is still the one in
// loopSlot; the publisher checks inUseSlot after swapping loopSlot, so the loop stays alive.
const Loop* acquireLoop(Engine& engine) {
    const Loop* loop = engine.loopSlot.load();
    for (;;) {
        engine.inUseSlot.store(loop);
        const Loop* again = engine.loopSlot.load();
        if (again == loop) return loop;
        loop = again;
    }
}

// The plain source repeating from the loop's start, faded at every repetition's ends and before
// the loop's end, and blended under the texture.
struct DryBlend {
    const StereoFrame* loop;
    const StereoFrame* source;
    std::int64_t loopFrames;
    std::int64_t period;  // min(loop frames, source frames); 0 without a source
    float fadeFrames;
    float dryLevel;

    StereoFrame at(std::int64_t j, float wet) const {
        const StereoFrame texture = loop[j];
        if (wet >= 1.0f) return texture;
        if (period == 0) return {texture.left * wet, texture.right * wet};
        const std::int64_t s = j % period;
        const std::int64_t d = std::min({s, period - 1 - s, loopFrames - 1 - j});
        const float fade = std::min(static_cast<float>(d) / fadeFrames, 1.0f) * dryLevel;
        const float dry = 1.0f - wet;
        const StereoFrame plain = source[s];
        return {texture.left * wet + (plain.left * fade) * dry,
                texture.right * wet + (plain.right * fade) * dry};
    }
};

DryBlend dryBlendFor(const Loop& loop) {
    DryBlend blend{loop.frames.data(), nullptr, static_cast<std::int64_t>(loop.frames.size()), 0, 1.0f,
                   loop.dryLevel};
    if (loop.source && !loop.source->frames.empty()) {
        blend.source = loop.source->frames.data();
        blend.period = std::min(blend.loopFrames, static_cast<std::int64_t>(loop.source->frames.size()));
        blend.fadeFrames =
            std::min(0.25f * static_cast<float>(blend.period), static_cast<float>(maxDryFadeFrames));
    }
    return blend;
}

// Applies one note event to the held set; answers whether it restarts the loop.
bool applyNote(PlaybackState& state, const NoteEvent& note) {
    const std::size_t pitch = static_cast<std::size_t>(std::clamp(note.pitch, 0, 127));
    if (note.noteOn && note.velocity > 0.0f) {
        if (!state.noteHeld[pitch]) ++state.heldCount;
        state.noteHeld[pitch] = 1;
        state.velocity = std::isfinite(note.velocity) ? std::clamp(note.velocity, 0.0f, 1.0f) : 0.0f;
        return true;
    }
    if (state.noteHeld[pitch]) {
        state.noteHeld[pitch] = 0;
        --state.heldCount;
    }
    return false;
}

template <typename Sample>
void render(Engine& engine, Sample* left, Sample* right, std::int32_t frames, const TransportInfo& transport,
            const NoteEvent* notes, std::int32_t noteCount) {
    if (transport.tempo > 0.0 && tempoInRange(transport.tempo))
        engine.hostTempo.store(std::round(transport.tempo * 100.0) / 100.0);
    if (!left || !right || frames <= 0) return;

    if (engine.resetRequested.exchange(0)) {
        engine.playback = resetState(engine);
        engine.playhead.store(-1.0f);
    }

    const Loop* loop = acquireLoop(engine);
    const bool standalone = engine.isStandalone();
    const bool preview = engine.preview.load() != 0;
    const bool bypassed = engine.bypass.load() > 0.5;
    const bool hostRunning = !preview && engine.hostPlay.load() > 0.5 && transport.playing;
    const bool noLoop = !loop || loop->frames.empty();
    const std::int64_t loopFrames = noLoop ? 0 : static_cast<std::int64_t>(loop->frames.size());
    const double length = static_cast<double>(loopFrames);
    const bool synced = !noLoop && hostRunning && loop->settings.syncToHost;
    const double sampleRate = engine.sampleRate.load();

    PlaybackState state = engine.playback;

    double step = renderRate / sampleRate;
    if (synced && tempoInRange(transport.tempo))
        step = transport.tempo * length / (static_cast<double>(loop->settings.barCount) * 240.0 * sampleRate);

    if (!noLoop && loop->generation != state.playedGeneration) {
        state.position = wrapped(state.position, length);
        state.playedGeneration = loop->generation;
        state.crossfadeFrom = state.lastOutput;
        state.crossfadeLeft = loopCrossfadeFrames;
    }

    if (synced && transport.musicalTimeValid && std::isfinite(transport.positionQuarters)) {
        const double bars = transport.positionQuarters / (static_cast<double>(loop->settings.barCount) * 4.0);
        state.position = length * (bars - std::floor(bars));
    } else if (preview && !state.wasPreviewing) {
        state.position = 0.0;
    }
    state.wasPreviewing = preview ? 1 : 0;

    const double smoothing = 1.0 - std::exp(-1.0 / (sampleRate * fadeSeconds));
    const float fadeStep = static_cast<float>(1.0 / (sampleRate * fadeSeconds));
    const double mixTarget = static_cast<float>(engine.mix.load());
    const double gainTarget = gainOf(engine.output.load());

    const bool gateClosed = bypassed || noLoop;
    const bool gateForced = preview || hostRunning;
    const bool notesCount = !standalone && !gateClosed && !gateForced;
    const bool useVelocity = !gateForced;
    const std::int32_t eventCount = (standalone || !notes) ? 0 : std::max(noteCount, 0);
    const DryBlend blend = noLoop ? DryBlend{} : dryBlendFor(*loop);

    std::int32_t nextEvent = 0;
    for (std::int32_t k = 0; k < frames; ++k) {
        for (; nextEvent < eventCount && notes[nextEvent].sampleOffset <= k; ++nextEvent) {
            if (applyNote(state, notes[nextEvent]) && !gateForced) {
                state.position = 0.0;
                state.crossfadeFrom = state.lastOutput;
                state.crossfadeLeft = restartCrossfadeFrames;
            }
        }

        const bool open = !gateClosed && (gateForced || (notesCount && state.heldCount > 0));
        state.fadeLevel =
            std::clamp(open ? state.fadeLevel + fadeStep : state.fadeLevel - fadeStep, 0.0f, 1.0f);
        state.smoothedMix += (mixTarget - state.smoothedMix) * smoothing;
        state.smoothedGain += (gainTarget - state.smoothedGain) * smoothing;

        StereoFrame frame{0.0f, 0.0f};
        if (state.fadeLevel <= 0.0f || noLoop) {
            state.position = 0.0;
            state.crossfadeLeft = 0;
        } else {
            if (state.position >= length) state.position = wrapped(state.position, length);
            const std::int64_t i =
                std::clamp(static_cast<std::int64_t>(state.position), std::int64_t{0}, loopFrames - 1);
            const float f = static_cast<float>(state.position - static_cast<double>(i));
            const std::int64_t i2 = i + 1 == loopFrames ? 0 : i + 1;
            const float wet = static_cast<float>(state.smoothedMix);
            const StereoFrame a = blend.at(i, wet);
            const StereoFrame b = blend.at(i2, wet);
            const float velocity = useVelocity ? state.velocity : 1.0f;
            const float g = static_cast<float>(state.smoothedGain * state.fadeLevel * velocity);
            frame = {g * (a.left + (b.left - a.left) * f), g * (a.right + (b.right - a.right) * f)};
            if (state.crossfadeLeft > 0) {
                const float w =
                    static_cast<float>(state.crossfadeLeft) / static_cast<float>(loopCrossfadeFrames);
                frame = {w * state.crossfadeFrom.left + (1.0f - w) * frame.left,
                         w * state.crossfadeFrom.right + (1.0f - w) * frame.right};
                --state.crossfadeLeft;
            }
            state.position += step;
        }
        state.lastOutput = frame;
        left[k] = static_cast<Sample>(frame.left);
        right[k] = static_cast<Sample>(frame.right);
    }

    engine.playback = state;
    const bool sounding = state.fadeLevel > 0.0f && !noLoop;
    engine.playhead.store(sounding ? static_cast<float>(std::min(state.position / length, 1.0)) : -1.0f);
    engine.inUseSlot.store(nullptr);
}

}  // namespace

void renderBlock(Engine& engine, float* left, float* right, std::int32_t frames,
                 const TransportInfo& transport, const NoteEvent* notes, std::int32_t noteCount) {
    render(engine, left, right, frames, transport, notes, noteCount);
}

void renderBlock(Engine& engine, double* left, double* right, std::int32_t frames,
                 const TransportInfo& transport, const NoteEvent* notes, std::int32_t noteCount) {
    render(engine, left, right, frames, transport, notes, noteCount);
}

void resetPlayback(Engine& engine) {
    engine.playback = resetState(engine);
    engine.playhead.store(-1.0f);
}

}  // namespace tl
