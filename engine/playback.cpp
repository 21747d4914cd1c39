/*
 * Plays the current loop into the host's buffers, one block per call. Both public variants enter
 * one template, which pins the loop in a slot, copies the playback state out of the engine,
 * produces the frames and stores the state back before releasing the slot. Preview, a running host
 * or held notes open a gate whose level ramps up and down, while mix and output gain glide to
 * their targets. Each frame interpolates the texture, blended with the plain source when the mix
 * is below 1, and crossfades from the last output after a loop change or a note restart.
 */
#include "engine/playback.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/engine.h"

namespace tl {
namespace {

constexpr double fadeSeconds = 0.004;
constexpr int maxDryFadeFrames = 120;

// Squares the clamped level, so 0.5 gives a gain of 0.25. A NaN or infinite level gives silence.
float gainOf(double output) {
    if (!std::isfinite(output)) return 0.0f;
    const double level = std::clamp(output, 0.0, 1.0);
    return static_cast<float>(level * level);
}

// The smoothed values start at their current targets, so nothing glides after a reset; the gate
// level starts at 0 and has to ramp up again.
PlaybackState resetState(const Engine& engine) {
    PlaybackState state;
    state.smoothedMix = engine.mix.load();
    state.smoothedGain = gainOf(engine.output.load());
    return state;
}

// A NaN tempo fails both comparisons and so counts as out of range.
bool tempoInRange(double tempo) {
    return tempo >= 40.0 && tempo <= 300.0;
}

// Flooring the quotient brings negative positions into the loop too: -10 in a length of 100
// becomes 90. The length must not be 0.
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
class DryBlend {
  public:
    // Keeps plain pointers into the loop and its source, so it must not outlive the block that
    // holds the loop. Without source frames the period stays 0, which makes `at` return the
    // texture alone.
    explicit DryBlend(const Loop& loop)
        : texture(loop.frames.data()),
          loopFrames(static_cast<std::int64_t>(loop.frames.size())),
          dryLevel(loop.dryLevel) {
        if (!loop.source || loop.source->frames.empty()) return;
        plain = loop.source->frames.data();
        period = std::min(loopFrames, static_cast<std::int64_t>(loop.source->frames.size()));
        // At most a quarter of a repetition, so the fades at its two ends cannot overlap: a period
        // of 200 frames fades over 50, one of 1000 over 120.
        fadeFrames = std::min(0.25f * static_cast<float>(period), static_cast<float>(maxDryFadeFrames));
    }

    StereoFrame at(std::int64_t j, float wet) {
        const StereoFrame t = texture[j];
        if (period == 0) return {t.left * wet, t.right * wet};
        const std::int64_t s = repeatIndex(j);
        // The distance to the nearest edge is 0 on an edge frame, which silences the plain sample
        // there. With a period of 1000 in a loop of 2500, frame 2450 has s = 450 and d = min(450,
        // 549, 49) = 49, so the fade is 49/120 of the dry level.
        const std::int64_t d = std::min({s, period - 1 - s, loopFrames - 1 - j});
        const float distance = static_cast<float>(d);
        // At or beyond the fade length the quotient is at least 1, so the division can be skipped.
        const float fade =
            distance >= fadeFrames ? dryLevel : std::min(distance / fadeFrames, 1.0f) * dryLevel;
        const float dry = 1.0f - wet;
        const StereoFrame p = plain[s];
        return {t.left * wet + (p.left * fade) * dry, t.right * wet + (p.right * fade) * dry};
    }

  private:
    // j mod period, found from the previous index without a division while playback moves by
    // less than a period.
    std::int64_t repeatIndex(std::int64_t j) {
        // With a period of 100, going from frame 98 to 101 gives 98 + 3 = 101, and one subtraction
        // makes it 1. A jump of a period or more, such as the wrap from the loop's last frame to
        // frame 0, takes the division instead.
        const std::int64_t delta = j - lastIndex;
        std::int64_t s = lastRepeat + delta;
        if (delta >= period || -delta >= period)
            s = j % period;
        else if (s >= period)
            s -= period;
        else if (s < 0)
            s += period;
        lastIndex = j;
        lastRepeat = s;
        return s;
    }

    const StereoFrame* texture;
    const StereoFrame* plain = nullptr;
    std::int64_t loopFrames;
    std::int64_t period = 0;  // min(loop frames, source frames); 0 without a source
    float fadeFrames = 1.0f;
    float dryLevel;
    std::int64_t lastIndex = 0;
    std::int64_t lastRepeat = 0;
};

// True when one more smoothing step would leave the value as it is, so that every later step
// would too.
bool settled(double value, double target, double smoothing) {
    return value + (target - value) * smoothing == value;
}

// Applies one note event to the held set; answers whether it restarts the loop.
bool applyNote(PlaybackState& state, const NoteEvent& note) {
    const std::size_t pitch = static_cast<std::size_t>(std::clamp(note.pitch, 0, 127));
    // A note-on with velocity 0 is handled as a note-off. A repeated note-on for a held pitch
    // restarts the loop but is counted once, so a single note-off still releases it.
    if (note.noteOn && note.velocity > 0.0f) {
        if (!state.noteHeld[pitch]) ++state.heldCount;
        state.noteHeld[pitch] = 1;
        state.velocity = std::isfinite(note.velocity) ? std::clamp(note.velocity, 0.0f, 1.0f) : 0.0f;
        return true;
    }
    // A note-off for a pitch that is not held changes nothing, which keeps the count equal to the
    // number of set flags.
    if (state.noteHeld[pitch]) {
        state.noteHeld[pitch] = 0;
        --state.heldCount;
    }
    return false;
}

// Runs on the audio thread and is the one place where a block advances the state. Settings read
// from the engine at the top stay fixed for the whole block; only the note events can change the
// gate within it.
template <typename Sample>
void render(Engine& engine, Sample* left, Sample* right, std::int32_t frames, const TransportInfo& transport,
            const NoteEvent* notes, std::int32_t noteCount) {
    // Comes before the buffer check, so a call without buffers still passes the host's tempo on.
    if (transport.tempo > 0.0 && tempoInRange(transport.tempo))
        engine.hostTempo.store(std::round(transport.tempo * 100.0) / 100.0);
    if (!left || !right || frames <= 0) return;

    // The exchange consumes the request, so one request causes one reset.
    if (engine.resetRequested.exchange(0)) {
        engine.playback = resetState(engine);
        engine.playhead.store(-1.0f);
    }

    // Taken after the early return above, because from here on the slot has to be cleared again at
    // the end.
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

    // The host's timeline holds the read position only while its tempo sets the step: with the
    // loop's own tempo the two drift apart, and pulling the position back would click every block.
    const bool followsHost = synced && tempoInRange(transport.tempo);
    double step = renderRate / sampleRate;
    // A bar is four beats, so the loop lasts barCount * 240 / tempo seconds: 4 bars at 120 take 8
    // seconds, and the step spreads the loop's frames over 8 * sampleRate output frames.
    if (followsHost)
        step = transport.tempo * length / (static_cast<double>(loop->settings.barCount) * 240.0 * sampleRate);

    // The new loop may be shorter, so the position is wrapped before it is used as an index. The
    // last output is kept as the start of the crossfade, whose weight begins at 192/192.
    if (!noLoop && loop->generation != state.playedGeneration) {
        state.position = wrapped(state.position, length);
        state.playedGeneration = loop->generation;
        state.crossfadeFrom = state.lastOutput;
        state.crossfadeLeft = loopCrossfadeFrames;
    }

    if (followsHost && transport.musicalTimeValid && std::isfinite(transport.positionQuarters)) {
        // Quarter 18 of a 4-bar loop is 18 / 16 = 1.125 loops, so playback reads at 0.125 of the
        // length. The floor also handles negative time before the song start: quarter -4 lands at
        // 0.75.
        const double bars = transport.positionQuarters / (static_cast<double>(loop->settings.barCount) * 4.0);
        state.position = length * (bars - std::floor(bars));
    } else if (preview && !state.wasPreviewing) {
        state.position = 0.0;
    }
    state.wasPreviewing = preview ? 1 : 0;

    // The glide has a time constant of 4 ms, while the gate ramp is linear and takes 4 ms from end
    // to end; at 48000 Hz that is 192 frames, a fade step of 1/192.
    const double smoothing = 1.0 - std::exp(-1.0 / (sampleRate * fadeSeconds));
    const float fadeStep = static_cast<float>(1.0 / (sampleRate * fadeSeconds));
    const double mixTarget = static_cast<float>(engine.mix.load());
    const double gainTarget = gainOf(engine.output.load());

    // A closed gate outranks the rest: bypass or a missing loop silences even a preview.
    const bool gateClosed = bypassed || noLoop;
    const bool gateForced = preview || hostRunning;
    const bool notesGate = !standalone && !gateClosed && !gateForced;
    const std::int32_t eventCount = (standalone || !notes) ? 0 : std::max(noteCount, 0);
    // Checked once per block, which is enough because both targets are fixed until its end.
    const bool smoothingIdle = settled(state.smoothedMix, mixTarget, smoothing) &&
                               settled(state.smoothedGain, gainTarget, smoothing);

    // The per-frame state lives in locals for the loop and goes back into `state` afterwards.
    double position = state.position;
    double smoothedMix = state.smoothedMix;
    double smoothedGain = state.smoothedGain;
    float fadeLevel = state.fadeLevel;
    float velocity = gateForced ? 1.0f : state.velocity;  // notes scale the level, the other gates do not
    StereoFrame lastOutput = state.lastOutput;
    StereoFrame crossfadeFrom = state.crossfadeFrom;
    std::int32_t crossfadeLeft = state.crossfadeLeft;
    const StereoFrame* texture = noLoop ? nullptr : loop->frames.data();
    std::optional<DryBlend> blend;
    if (!noLoop) blend.emplace(*loop);

    // The loop frame at the read position, blended with the plain sample and interpolated.
    const auto valueAt = [&](double at) {
        const std::int64_t i = std::clamp(static_cast<std::int64_t>(at), std::int64_t{0}, loopFrames - 1);
        const float f = static_cast<float>(at - static_cast<double>(i));
        // The last frame interpolates towards frame 0, so the loop's seam is read like any other
        // pair of neighbours.
        const std::int64_t i2 = i + 1 == loopFrames ? 0 : i + 1;
        const float wet = static_cast<float>(smoothedMix);
        StereoFrame a, b;
        if (wet >= 1.0f) {
            a = texture[i];
            b = texture[i2];
        } else {
            a = blend->at(i, wet);
            b = blend->at(i2, wet);
        }
        return std::pair{a, StereoFrame{(b.left - a.left) * f, (b.right - a.right) * f}};
    };

    std::int32_t nextEvent = 0;
    std::int32_t k = 0;
    while (k < frames) {
        // Consumes the events that are due, relying on ascending offsets. The held set is updated
        // even while preview or the host forces the gate, so keys still down are known once that
        // ends.
        for (; nextEvent < eventCount && notes[nextEvent].sampleOffset <= k; ++nextEvent) {
            const bool restart = applyNote(state, notes[nextEvent]);
            if (!gateForced) velocity = state.velocity;
            if (restart && !gateForced) {
                position = 0.0;
                crossfadeFrom = lastOutput;
                crossfadeLeft = restartCrossfadeFrames;
            }
        }
        const bool open = !gateClosed && (gateForced || (notesGate && state.heldCount > 0));

        // Until the next event, a fully open or fully closed gate with nothing fading or smoothing
        // leaves every per-frame quantity but the position unchanged.
        if (smoothingIdle && crossfadeLeft == 0) {
            // The events due at k are already consumed, so `until` lies beyond k and both
            // shortcuts below make progress.
            const std::int32_t until =
                nextEvent < eventCount ? std::min(notes[nextEvent].sampleOffset, frames) : frames;
            // The exact comparison works because the clamp below lands on exactly 1 or 0 when a
            // ramp ends.
            if (open && fadeLevel == 1.0f) {
                const float g = static_cast<float>(smoothedGain * fadeLevel * velocity);
                for (; k < until; ++k) {
                    if (position >= length) position = wrapped(position, length);
                    const auto [a, slope] = valueAt(position);
                    lastOutput = {g * (a.left + slope.left), g * (a.right + slope.right)};
                    position += step;
                    left[k] = static_cast<Sample>(lastOutput.left);
                    right[k] = static_cast<Sample>(lastOutput.right);
                }
                continue;
            }
            if (!open && fadeLevel == 0.0f) {
                // Rewinds, so the next opening starts at the loop's beginning.
                position = 0.0;
                lastOutput = {0.0f, 0.0f};
                for (; k < until; ++k) left[k] = right[k] = Sample{0};
                continue;
            }
        }

        // A closing gate keeps reading the loop while the level falls, so the sound fades out
        // instead of stopping at once.
        fadeLevel = std::clamp(open ? fadeLevel + fadeStep : fadeLevel - fadeStep, 0.0f, 1.0f);
        if (!smoothingIdle) {
            smoothedMix += (mixTarget - smoothedMix) * smoothing;
            smoothedGain += (gainTarget - smoothedGain) * smoothing;
        }

        StereoFrame frame{0.0f, 0.0f};
        // Full silence rewinds the loop and drops any crossfade, which lets a closed gate reach
        // the zero-filling shortcut. Testing for a missing loop also keeps the wrap below from
        // dividing by a length of 0.
        if (fadeLevel <= 0.0f || noLoop) {
            position = 0.0;
            crossfadeLeft = 0;
        } else {
            if (position >= length) position = wrapped(position, length);
            const auto [a, slope] = valueAt(position);
            const float g = static_cast<float>(smoothedGain * fadeLevel * velocity);
            frame = {g * (a.left + slope.left), g * (a.right + slope.right)};
            if (crossfadeLeft > 0) {
                const float w = static_cast<float>(crossfadeLeft) / static_cast<float>(loopCrossfadeFrames);
                frame = {w * crossfadeFrom.left + (1.0f - w) * frame.left,
                         w * crossfadeFrom.right + (1.0f - w) * frame.right};
                --crossfadeLeft;
            }
            position += step;
        }
        lastOutput = frame;
        left[k] = static_cast<Sample>(frame.left);
        right[k] = static_cast<Sample>(frame.right);
        ++k;
    }

    state.position = position;
    state.smoothedMix = smoothedMix;
    state.smoothedGain = smoothedGain;
    state.fadeLevel = fadeLevel;
    state.lastOutput = lastOutput;
    state.crossfadeFrom = crossfadeFrom;
    state.crossfadeLeft = crossfadeLeft;
    engine.playback = state;
    const bool sounding = state.fadeLevel > 0.0f && !noLoop;
    // The last step may have carried the position past the end, hence the limit of 1; -1 means
    // that nothing sounds.
    engine.playhead.store(sounding ? static_cast<float>(std::min(state.position / length, 1.0)) : -1.0f);
    // Must stay last: once the slot is empty, nothing here keeps the loop alive, so neither it nor
    // its frames may be touched afterwards.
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

// Writes the state directly instead of raising a request. A block running at the same time would
// store its own copy at its end and undo the reset.
void resetPlayback(Engine& engine) {
    engine.playback = resetState(engine);
    engine.playhead.store(-1.0f);
}

}  // namespace tl
