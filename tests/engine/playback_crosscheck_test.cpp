// A second, separately written per-frame playback, run block for block beside the engine's
// renderBlock over scripted sessions (notes, preview, bypass, host transport, Dry/Wet and Output
// changes, new loops, other output rates) and compared bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/patterns.h"
#include "runtime_support.h"

namespace {

using tl::StereoFrame;

// One block's settings. The test stores them in the engine and hands the same values to
// PlainPlayback::block, so both sides work from identical input.
struct Controls {
    double mix = 1.0;
    double output = 0.78;
    double hostPlay = 0.0;
    double bypass = 0.0;
    bool preview = false;
    double sampleRate = 48000.0;
};

// Playback state that carries over from block to block. One instance has to see every block of a
// session in order, since a skipped block would leave its position, fades and held notes different
// from the engine's.
struct PlainPlayback {
    double position = 0.0;
    double smoothedMix = 1.0;
    // Rounded to float first, as gainFor does, so a default session starts exactly on its target
    // and does not glide.
    double smoothedGain = static_cast<float>(0.78 * 0.78);
    float fadeLevel = 0.0f;
    float velocity = 1.0f;
    bool wasPreviewing = false;
    std::uint64_t playedGeneration = 0;
    int heldCount = 0;
    std::array<bool, 128> held{};
    StereoFrame lastOutput{0.0f, 0.0f};
    StereoFrame crossfadeFrom{0.0f, 0.0f};
    // Frames left of a crossfade whose full length is 192. The old output's weight is
    // crossfadeLeft / 192, so starting at 192 begins entirely on the old output and starting at 96
    // begins at half weight.
    int crossfadeLeft = 0;

    // The level is squared after clamping, so 0.5 gives 0.25 and 2.0 gives 1. NaN and infinities
    // give silence.
    static float gainFor(double output) {
        if (!std::isfinite(output)) return 0.0f;
        const double o = std::clamp(output, 0.0, 1.0);
        return static_cast<float>(o * o);
    }

    // Blends loop frame j with the plain sample, which repeats every P frames. The grouping of the
    // float operations matters, because a different rounding would break the bit-for-bit
    // comparison.
    StereoFrame value(const tl::Loop& q, std::int64_t j) const {
        const float w = static_cast<float>(smoothedMix);
        const StereoFrame t = q.frames[static_cast<std::size_t>(j)];
        if (w >= 1.0f) return t;
        const std::int64_t L = static_cast<std::int64_t>(q.frames.size());
        const std::int64_t P = std::min<std::int64_t>(L, static_cast<std::int64_t>(q.source->frames.size()));
        const std::int64_t s = j % P;
        // Distance to the nearest edge: the start or end of this repetition, or the end of the
        // loop. With P = 1000, L = 4800 and j = 4790 the three are 790, 209 and 9, so the fade is
        // 9 / 120 before dryLevel is applied.
        const std::int64_t d = std::min({s, P - 1 - s, L - 1 - j});
        const float fade =
            std::min(static_cast<float>(d) / std::min(0.25f * static_cast<float>(P), 120.0f), 1.0f) *
            q.dryLevel;
        const StereoFrame p = q.source->frames[static_cast<std::size_t>(s)];
        return {t.left * w + (p.left * fade) * (1.0f - w), t.right * w + (p.right * fade) * (1.0f - w)};
    }

    // Settles speed and start position once per block, then for each frame applies due notes,
    // moves the gate and the glides, and reads the loop. A null or empty loop still handles notes
    // and glides but gives silence.
    void block(const tl::Loop* q, const Controls& c, const tl::TransportInfo& tr,
               const std::vector<tl::NoteEvent>& notes, std::vector<StereoFrame>& out) {
        // Preview takes precedence: while it is on, the host transport neither opens the gate nor
        // moves the position.
        const bool hostRunning = !c.preview && c.hostPlay > 0.5 && tr.playing;
        const bool noLoop = q == nullptr || q->frames.empty();
        const double L = noLoop ? 0.0 : static_cast<double>(q->frames.size());
        const bool followsTempo =
            hostRunning && L > 0 && q->settings.syncToHost && tr.tempo >= 40.0 && tr.tempo <= 300.0;
        double step = 48000.0 / c.sampleRate;
        // A bar is four quarters, or 240 / tempo seconds, and the whole loop is stretched over
        // barCount of them. For 192000 frames, 2 bars, 120 BPM and 48000 Hz the step is exactly 1.
        if (followsTempo) step = tr.tempo * L / (q->settings.barCount * 240.0 * c.sampleRate);
        // The old position is wrapped into the new loop instead of restarting, so 3100 in a loop
        // of 1000 frames continues at 100. The crossfade hides the change of material.
        if (L > 0 && q->generation != playedGeneration) {
            position = position - L * std::floor(position / L);
            playedGeneration = q->generation;
            crossfadeFrom = lastOutput;
            crossfadeLeft = 192;
        }
        // Comes after the wrap because the host's position replaces it. Subtracting the floor
        // keeps the fraction within the loop: 6 quarters in 2 bars give 0.75, and a negative
        // position also lands inside.
        if (followsTempo && tr.musicalTimeValid && std::isfinite(tr.positionQuarters)) {
            const double x = tr.positionQuarters / (q->settings.barCount * 4);
            position = L * (x - std::floor(x));
        } else if (c.preview && !wasPreviewing) {
            position = 0.0;
        }
        wasPreviewing = c.preview;
        // Both last 4 ms, which is 192 frames at 48000 Hz: the coefficient drives an exponential
        // glide, fadeStep a linear ramp.
        const double coefficient = std::exp(-1.0 / (c.sampleRate * 0.004));
        const float fadeStep = static_cast<float>(1.0 / (c.sampleRate * 0.004));
        // The target is rounded to float before the glide runs in double, which decides the last
        // bits of the result.
        const double mixTarget = static_cast<float>(c.mix);
        const double gainTarget = gainFor(c.output);
        std::size_t next = 0;
        for (std::size_t k = 0; k < out.size(); ++k) {
            // Relies on the notes being sorted by offset, as a later one at the front would hold
            // back those behind it. Several notes may fall on the same frame.
            while (next < notes.size() && notes[next].sampleOffset <= static_cast<std::int32_t>(k)) {
                const tl::NoteEvent& e = notes[next++];
                const int pitch = std::clamp(e.pitch, 0, 127);
                if (e.noteOn && e.velocity > 0.0f) {
                    // Counted only when the flag was clear, so a repeated note-on needs just one
                    // note-off.
                    if (!held[static_cast<std::size_t>(pitch)]) ++heldCount;
                    held[static_cast<std::size_t>(pitch)] = true;
                    velocity = std::isfinite(e.velocity) ? std::clamp(e.velocity, 0.0f, 1.0f) : 0.0f;
                    // While previewing or following the host a note still updates the held flags
                    // and the velocity, but must not restart the loop.
                    if (!c.preview && !hostRunning) {
                        position = 0.0;
                        crossfadeFrom = lastOutput;
                        crossfadeLeft = 96;
                    }
                } else if (held[static_cast<std::size_t>(pitch)]) {
                    held[static_cast<std::size_t>(pitch)] = false;
                    --heldCount;
                }
            }
            bool open;
            // Bypass and a missing loop are tested first, so they close the gate even during
            // preview or host play.
            if (c.bypass > 0.5 || noLoop)
                open = false;
            else if (c.preview || hostRunning)
                open = true;
            else
                open = heldCount > 0;
            // Moved before the frame is made, so the first frame after opening is already audible
            // at one step.
            fadeLevel = std::clamp(open ? fadeLevel + fadeStep : fadeLevel - fadeStep, 0.0f, 1.0f);
            smoothedMix = smoothedMix + (mixTarget - smoothedMix) * (1.0 - coefficient);
            smoothedGain = smoothedGain + (gainTarget - smoothedGain) * (1.0 - coefficient);
            StereoFrame frame{0.0f, 0.0f};
            if (fadeLevel <= 0.0f || noLoop) {
                // Silence rewinds the loop and drops a pending crossfade, so the next note or
                // preview begins cleanly at the start.
                position = 0.0;
                crossfadeLeft = 0;
            } else {
                // Wrapped just before reading, not after advancing, so a block can end with the
                // position at or past L.
                if (position >= L) position = position - L * std::floor(position / L);
                const auto i = static_cast<std::int64_t>(std::trunc(position));
                const float f = static_cast<float>(position - static_cast<double>(i));
                // The last frame is interpolated towards frame 0, which joins the loop's ends.
                const std::int64_t i2 = i + 1 == static_cast<std::int64_t>(L) ? 0 : i + 1;
                const StereoFrame a = value(*q, i), b = value(*q, i2);
                const float vel = c.preview || hostRunning ? 1.0f : velocity;
                // The product is formed in double and rounded once.
                const float g = static_cast<float>(smoothedGain * fadeLevel * vel);
                frame = {g * (a.left + (b.left - a.left) * f), g * (a.right + (b.right - a.right) * f)};
                if (crossfadeLeft > 0) {
                    const float w = static_cast<float>(crossfadeLeft) / 192.0f;
                    frame = {w * crossfadeFrom.left + (1.0f - w) * frame.left,
                             w * crossfadeFrom.right + (1.0f - w) * frame.right};
                    --crossfadeLeft;
                }
                position += step;
            }
            // Recorded for silent frames too, so a crossfade that starts after silence fades up
            // from zero.
            lastOutput = frame;
            out[k] = frame;
        }
    }
};

// A loop whose source is shorter than it, so the dry blend repeats and fades.
tl::LoopRef sessionLoop(std::size_t frames, std::uint64_t generation, std::uint32_t salt, bool sync) {
    std::vector<StereoFrame> f(frames);
    for (std::size_t i = 0; i < frames; ++i)
        f[i] = {tl::unitRandom(static_cast<std::uint32_t>(i) + salt) - 0.5f,
                tl::unitRandom(static_cast<std::uint32_t>(i) * 3u + salt) - 0.5f};
    tl::Settings settings;
    settings.barCount = 2;
    settings.syncToHost = sync ? 1 : 0;
    auto loop = std::make_shared<tl::Loop>();
    loop->settings = settings;
    // The plain sample has at least 70 frames. A loop of 100 frames gets 70, since 100 / 3 + 7 is
    // only 40, and its second repetition is cut off by the loop's end.
    loop->source = testing_runtime::clickSource(std::max<std::size_t>(frames / 3 + 7, 70));
    loop->frames = std::move(f);
    loop->generation = generation;
    loop->dryLevel = 1.7f;
    return loop;
}

// A newLoop of 0 keeps the current loop, so the first loop can only be the one a session starts
// with.
struct Step {
    Controls controls;
    tl::TransportInfo transport;
    std::vector<tl::NoteEvent> notes;
    int frames = 256;
    int newLoop = 0;  // publish loop number n before this block
};

// The name becomes part of the test's name, so it has to be unique and limited to letters, digits
// and underscores.
struct Session {
    const char* name;
    std::vector<Step> steps;
};

tl::NoteEvent on(int offset, int pitch, float velocity) {
    return {offset, pitch, true, velocity};
}
tl::NoteEvent off(int offset, int pitch) {
    return {offset, pitch, false, 0.0f};
}

std::vector<Session> sessions() {
    Controls plain;
    Controls half = plain;
    half.mix = 0.4;
    half.output = 0.5;
    Controls previewing = plain;
    previewing.preview = true;
    // Copied from the preview controls, so bypass has to win over a running preview.
    Controls bypassed = previewing;
    bypassed.bypass = 1.0;
    Controls host = plain;
    host.hostPlay = 1.0;
    Controls host44 = host;
    host44.sampleRate = 44100.0;
    host44.mix = 0.0;
    tl::TransportInfo stopped;
    tl::TransportInfo rolling{true, true, 6.0, 140.0};
    // From 6.0 to 6.7 quarters is far more than one block covers (512 frames at 140 BPM are about
    // 0.025), so the position jumps.
    tl::TransportInfo rollingOn{true, true, 6.7, 140.0};
    // A tempo without a musical position: the speed follows the host while the position runs on by
    // itself.
    tl::TransportInfo noTime{true, false, 0.0, 90.0};
    // A long hashed session: every control, the transport, notes and loops change from block to block.
    Session hashed{"hashed", {}};
    for (std::uint32_t b = 0; b < 300; ++b) {
        // Hashing the block number gives the same session on every run, so a failing block can be
        // repeated.
        const std::uint32_t h = tl::mix32(b + 1000);
        Step step;
        step.controls.mix = h % 3 == 0 ? 1.0 : static_cast<double>(tl::unitRandom(h));
        step.controls.output = static_cast<double>(tl::unitRandom(h + 1));
        step.controls.hostPlay = (h >> 3) % 4 == 0 ? 1.0 : 0.0;
        step.controls.bypass = (h >> 5) % 9 == 0 ? 1.0 : 0.0;
        step.controls.preview = (h >> 7) % 5 == 0;
        step.controls.sampleRate = (h >> 9) % 3 == 0 ? 44100.0 : (h >> 9) % 3 == 1 ? 48000.0 : 96000.0;
        step.transport = {(h >> 11) % 2 == 0, (h >> 12) % 3 != 0, static_cast<double>(b) * 0.37,
                          (h >> 13) % 4 == 0 ? 0.0 : 60.0 + static_cast<double>((h >> 14) % 200)};
        step.frames = 1 + static_cast<int>((h >> 16) % 700);
        const int events = static_cast<int>((h >> 20) % 4);
        int offset = 0;
        for (int e = 0; e < events; ++e) {
            const std::uint32_t g = tl::mix32(h + static_cast<std::uint32_t>(e));
            // Offsets never decrease and stop at the last frame, which keeps the notes in the
            // order that block needs.
            offset = std::min(step.frames - 1, offset + static_cast<int>(g % 200));
            // Only pitches 58 to 62 are used, so repeated note-ons and matching note-offs are
            // likely.
            const int pitch = 58 + static_cast<int>((g >> 8) % 5);
            step.notes.push_back((g >> 12) % 2 == 0 ? on(offset, pitch, tl::unitRandom(g))
                                                    : off(offset, pitch));
        }
        step.newLoop = (h >> 24) % 11 == 0 ? static_cast<int>((h >> 28) % 4) : 0;
        hashed.steps.push_back(step);
    }
    // The host's tempo at both ends of the followed range and just beyond it, and without one.
    Session tempoEdges{"tempo_edges", {}};
    double quarters = 3.1;
    for (const double tempo : {40.0, 39.99, 0.0, 300.0, 300.01, 350.0, 120.0, 39.0, 40.0, 299.99, 0.0}) {
        for (int block = 0; block < 3; ++block) {
            tempoEdges.steps.push_back({host, {true, true, quarters, tempo}, {}, 300});
            // Advances as if at 120 BPM whatever tempo is reported, so at the other followed
            // tempos the host's position disagrees with where the last block ended.
            quarters += 300.0 / 48000.0 * 2.0;
        }
    }
    tempoEdges.steps[10].newLoop = 2;  // not synchronised: the loop's own tempo at every host tempo
    tempoEdges.steps[13].newLoop = 1;
    // The scripted sessions build on state left by earlier blocks. In the preview session, for
    // example, pitch 40 is never released, so the last block plays on after preview and bypass are
    // off.
    return {
        hashed,
        tempoEdges,
        {"notes",
         {{plain, stopped, {on(10, 60, 0.8f)}, 300},
          {plain, stopped, {on(5, 64, 0.6f), on(5, 64, 0.9f), off(90, 61)}, 300},
          {half, stopped, {off(0, 60), off(200, 64)}, 500},
          {half, stopped, {}, 400},
          {plain, stopped, {on(0, -5, 2.0f), off(100, 0), on(101, 300, 0.3f), off(400, 127)}, 512}}},
        {"preview_and_bypass",
         {{previewing, stopped, {}, 700},
          {half, stopped, {on(33, 40, 1.0f)}, 700},
          {previewing, stopped, {}, 333, 2},
          {bypassed, stopped, {}, 500},
          {previewing, stopped, {}, 500},
          {plain, stopped, {}, 800}}},
        {"host_transport",
         {{host, stopped, {}, 400},
          {host, rolling, {}, 512},
          {host, rollingOn, {on(3, 50, 0.5f)}, 512, 3},
          {host44, noTime, {}, 512},
          {host44, rollingOn, {}, 512, 2},
          {host, stopped, {}, 512}}},
        {"new_loops_while_playing",
         {{previewing, stopped, {}, 1000},
          {previewing, stopped, {}, 64, 2},
          {half, stopped, {on(0, 1, 1.0f)}, 1000, 3},
          {half, stopped, {}, 1000, 1},
          {plain, stopped, {off(500, 1)}, 1000}}},
    };
}

class IndependentPlayback : public ::testing::TestWithParam<Session> {};

TEST_P(IndependentPlayback, MatchesTheEngineBitForBit) {
    tl::Engine engine;
    testing_runtime::quieten(engine);
    // The generations differ from each other and from the initial 0, so changing to another loop
    // is noticed. The array also keeps the loops alive while current points at one of them.
    const std::array<tl::LoopRef, 4> loops = {
        sessionLoop(40000, 11, 1, true), sessionLoop(30011, 12, 2, true), sessionLoop(52000, 13, 3, false),
        sessionLoop(100, 14, 4, true)};
    testing_runtime::publish(engine, loops[0]);
    PlainPlayback plain;
    const tl::Loop* current = loops[0].get();
    int block = 0;
    for (const Step& step : GetParam().steps) {
        if (step.newLoop > 0) {
            testing_runtime::publish(engine, loops[static_cast<std::size_t>(step.newLoop)]);
            current = loops[static_cast<std::size_t>(step.newLoop)].get();
        }
        engine.mix.store(step.controls.mix);
        engine.output.store(step.controls.output);
        engine.hostPlay.store(step.controls.hostPlay);
        engine.bypass.store(step.controls.bypass);
        engine.preview.store(step.controls.preview ? 1 : 0);
        engine.sampleRate.store(step.controls.sampleRate);
        std::vector<float> left(static_cast<std::size_t>(step.frames)), right(left.size());
        tl::renderBlock(engine, left.data(), right.data(), step.frames, step.transport, step.notes.data(),
                        static_cast<std::int32_t>(step.notes.size()));
        std::vector<StereoFrame> expected(left.size());
        plain.block(current, step.controls, step.transport, step.notes, expected);
        int mismatches = 0, first = -1;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // Compares the bytes, so even 0.0 and -0.0 count as different.
            if (std::memcmp(&left[k], &expected[k].left, 4) != 0 ||
                std::memcmp(&right[k], &expected[k].right, 4) != 0) {
                if (first < 0) first = static_cast<int>(k);
                ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0) << "block " << block << ", first differing frame " << first;
        // The position may have reached or passed the loop's end after the last frame, hence the
        // limit of 1. Silence is reported as -1.
        const float playhead = plain.fadeLevel > 0.0f
                                   ? static_cast<float>(std::min(
                                         plain.position / static_cast<double>(current->frames.size()), 1.0))
                                   : -1.0f;
        EXPECT_EQ(engine.playhead.load(), playhead) << "block " << block;
        ++block;
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, IndependentPlayback, ::testing::ValuesIn(sessions()),
                         [](const ::testing::TestParamInfo<Session>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
