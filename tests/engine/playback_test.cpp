/*
 * Plays short blocks through renderBlock and checks the samples, the playhead and the playback
 * state left behind. Most tests publish a loop, store the controls and call play one or more
 * times; the engine keeps its state between the calls, so their order matters. Ramp loops make the
 * loop frame behind an output sample readable, while constant loops expose the gain alone. The
 * expected fades follow from 4 ms being 192 frames at 48000 Hz.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runtime_support.h"

namespace {

using testing_runtime::makeLoop;
using testing_runtime::makeSource;
using testing_runtime::publish;
using testing_runtime::quieten;
using tl::NoteEvent;
using tl::StereoFrame;
using tl::TransportInfo;

// Left is constant, right rises with the frame index, so right / left tells which loop frame played.
std::vector<StereoFrame> rampFrames(std::size_t length) {
    // Between the last frame and frame 0 interpolation runs back down the ramp, so a reading taken
    // there does not name a loop frame.
    std::vector<StereoFrame> frames(length);
    for (std::size_t j = 0; j < length; ++j)
        frames[j] = {0.5f, 0.5f * static_cast<float>(j) / static_cast<float>(length)};
    return frames;
}

tl::Settings loopSettings(std::int32_t bars, double tempo) {
    tl::Settings s;
    s.barCount = bars;
    s.tempo = tempo;
    return s;
}

NoteEvent noteOn(std::int32_t offset, std::int32_t pitch, float velocity = 1.0f) {
    return {offset, pitch, true, velocity};
}
NoteEvent noteOff(std::int32_t offset, std::int32_t pitch) {
    return {offset, pitch, false, 0.0f};
}

// Holds one engine and the last block's output. Each test gets a new fixture, but play calls
// within a test continue from one another.
class Playback : public ::testing::Test {
  protected:
    explicit Playback(tl::Engine::Flavour flavour = tl::Engine::Flavour::plugIn) : engine(flavour) {
        quieten(engine);
    }

    void play(std::int32_t frames, const TransportInfo& transport = {},
              const std::vector<NoteEvent>& notes = {}) {
        // Filled with 7 so that a sample renderBlock fails to write is neither silent nor
        // plausible audio.
        left.assign(static_cast<std::size_t>(frames), 7.0f);
        right.assign(static_cast<std::size_t>(frames), 7.0f);
        tl::renderBlock(engine, left.data(), right.data(), frames, transport, notes.data(),
                        static_cast<std::int32_t>(notes.size()));
    }

    // The loop frame that output frame k played, read back from a ramp loop of `length` frames.
    double playedFrame(int k, std::size_t length) const {
        // Gain and fades scale both channels alike and cancel in the ratio. The frame must be
        // audible, since silence would divide 0 by 0.
        const auto i = static_cast<std::size_t>(k);
        return static_cast<double>(right[i]) / static_cast<double>(left[i]) * static_cast<double>(length);
    }

    // Covers from up to but not including to.
    bool silent(std::size_t from, std::size_t to) const {
        for (std::size_t k = from; k < to; ++k)
            if (left[k] != 0.0f || right[k] != 0.0f) return false;
        return true;
    }

    // The gain of a fully open gate at the default Output level, as the engine rounds it.
    static float fullGain(double output = 0.78) { return static_cast<float>(output * output); }

    tl::Engine engine;
    std::vector<float> left, right;
};

TEST_F(Playback, HostPlayFollowsTheTransportAndItsPosition) {
    const std::size_t length = 192000;  // two bars at 120 BPM
    publish(engine, makeLoop(rampFrames(length), 5, tl::builtInSource(), loopSettings(2, 120.0)));
    engine.hostPlay.store(1.0);

    play(256, {false, true, 6.0, 120.0});
    EXPECT_TRUE(silent(0, 256));
    EXPECT_EQ(engine.playhead.load(), -1.0f);

    // 6 quarters of the loop's 8 is 0.75, and 0.75 * 192000 = 144000. The first frame is already
    // audible because the gate moves before the output is made. The tolerance of 0.05 allows for
    // float rounding, which the factor 192000 magnifies.
    play(256, {true, true, 6.0, 120.0});
    EXPECT_GT(left[0], 0.0f);
    for (int k : {0, 1, 100, 255}) EXPECT_NEAR(playedFrame(k, length), 144000.0 + k, 0.05) << k;
    EXPECT_NEAR(engine.playhead.load(), (144000.0 + 256.0) / 192000.0, 1e-6);

    // Stopping the transport closes the gate again.
    play(512, {false, true, 7.0, 120.0});
    // The gate needs 192 frames to close, so silence is expected from 200 on.
    EXPECT_TRUE(silent(200, 512));
}

// The host's timeline holds the read position only while its tempo is followed (40 to 300 BPM);
// at any other tempo, or without one, each block starts reading where the previous one ended.
TEST_F(Playback, TheHostPositionHoldsOnlyWhileItsTempoIsFollowed) {
    const std::size_t length = 192000;  // two bars at 120 BPM
    constexpr int blockFrames = 512;
    const struct {
        double tempo;
        bool followed;
    } cases[] = {{350.0, false}, {39.0, false}, {0.0, false},  {39.99, false}, {300.01, false},
                 {40.0, true},   {120.0, true}, {300.0, true}, {97.3, true}};
    for (const auto& c : cases) {
        // A new engine for each tempo, so that no position or fade is left over from the previous
        // case.
        tl::Engine host;
        quieten(host);
        publish(host, makeLoop(rampFrames(length), 5, tl::builtInSource(), loopSettings(2, 120.0)));
        host.hostPlay.store(1.0);
        std::vector<float> quiet(blockFrames);
        // This stopped block takes up the loop in silence and leaves the position at 0, which is
        // where previousEnd starts.
        tl::renderBlock(host, quiet.data(), quiet.data(), blockFrames, {false, true, 0.0, c.tempo}, nullptr,
                        0);
        // A host that gives no tempo still runs, here at 110 BPM against the loop's 120; the others
        // run at the tempo they give.
        const double hostTempo = c.tempo > 0.0 ? c.tempo : 110.0;
        const double quartersPerBlock = blockFrames / 48000.0 * hostTempo / 60.0;
        // Followed tempos stretch the loop over the host's two bars: 40 BPM gives a step of 1/3
        // and 300 BPM gives 2.5. Otherwise the loop runs at its own speed, one frame per output
        // frame.
        const double step = c.followed ? c.tempo * static_cast<double>(length) / (2 * 240.0 * 48000.0) : 1.0;
        double previousEnd = 0.0;
        for (int block = 0; block < 6; ++block) {
            // 5.3 of 8 quarters is loop frame 127200, far from the 0 where a tempo that is not
            // followed has to start, so the two behaviours cannot be confused.
            const double quarters = 5.3 + block * quartersPerBlock;
            left.assign(blockFrames, 7.0f);
            right.assign(blockFrames, 7.0f);
            tl::renderBlock(host, left.data(), right.data(), blockFrames, {true, true, quarters, c.tempo},
                            nullptr, 0);
            const double start =
                c.followed ? static_cast<double>(length) * (quarters / 8.0 - std::floor(quarters / 8.0))
                           : previousEnd;
            for (int k : {0, 1, 255, blockFrames - 1})
                EXPECT_NEAR(playedFrame(k, length), start + k * step, 0.05)
                    << c.tempo << " BPM, block " << block << ", frame " << k;
            // No wrapping is needed here: even at 300 BPM six blocks end at 127200 + 6 * 1280 =
            // 134880, well inside the loop.
            EXPECT_NEAR(host.playback.position, start + blockFrames * step, 1e-6) << c.tempo << " " << block;
            previousEnd = host.playback.position;
        }
    }
}

TEST_F(Playback, NotesGateTheLoopFromItsStart) {
    const std::size_t length = 4800;
    publish(engine, makeLoop(rampFrames(length), 5));

    play(512);
    EXPECT_TRUE(silent(0, 512));

    play(512, {}, {noteOn(100, 60)});
    EXPECT_TRUE(silent(0, 100));
    for (int k : {100, 250, 400}) EXPECT_NEAR(playedFrame(k, length), k - 100.0, 0.05) << k;
    // A linear 4 ms fade in: rising over 192 frames, then steady.
    for (std::size_t k = 101; k < 512; ++k) EXPECT_GE(left[k], left[k - 1]) << k;
    // Frame 180 of the fade is still rising, and by frame 200 the full level is reached.
    EXPECT_LT(left[100 + 180], left[100 + 200]);
    EXPECT_EQ(left[100 + 200], left[511]);
    EXPECT_EQ(left[511], fullGain() * 0.5f);

    // Frame 9 still has the full level and the gate starts down at frame 10. The bound of 193
    // leaves a spare frame for the rounding of 192 float steps.
    play(512, {}, {noteOff(10, 60)});
    EXPECT_EQ(left[9], fullGain() * 0.5f);
    for (std::size_t k = 11; k < 10 + 191; ++k) EXPECT_LT(left[k], left[k - 1]) << k;
    EXPECT_TRUE(silent(10 + 193, 512));
    EXPECT_EQ(engine.playhead.load(), -1.0f);
    // A closed gate rewinds the loop, so the next note starts at frame 0.
    EXPECT_EQ(engine.playback.position, 0.0);
}

TEST_F(Playback, ASecondNoteRestartsWithAHalfWeightCrossfade) {
    const std::size_t length = 4800;
    publish(engine, makeLoop(rampFrames(length), 5));
    play(1000, {}, {noteOn(0, 60)});
    const float before = right[999];
    ASSERT_GT(before, 0.0f);

    play(512, {}, {noteOn(50, 64)});
    const float restarted = fullGain() * 0.0f;  // loop frame 0 has a silent right channel
    // The restart begins with 96 of 192 crossfade frames left, so the old output has weight 0.5.
    // The new part is 0 here, which leaves exactly half of the previous sample.
    EXPECT_EQ(right[50], 0.5f * right[49] + 0.5f * restarted);
    EXPECT_GT(right[49], before);
    // The old output stands near loop frame 1049 and loses about 5.5 frames' worth of ramp per
    // sample, while the restarted loop adds at most about 1.5, so the sum keeps falling.
    for (std::size_t k = 51; k < 50 + 96; ++k) EXPECT_LT(right[k], right[k - 1]) << k;
    EXPECT_NEAR(playedFrame(50 + 96, length), 96.0, 0.05);
    // The loop restarted at output frame 50, so frame 511 plays 511 - 50 = 461.
    EXPECT_NEAR(playedFrame(511, length), 461.0, 0.05);
    EXPECT_EQ(engine.playback.heldCount, 2);
}

// The cases share one engine and build on each other. Pitch 62 stays held from the third case, so
// the two clamped notes, 127 and 0, bring the count to 3, and the fifth case releases all three.
TEST_F(Playback, HeldNotesAreCountedPerPitch) {
    publish(engine, makeLoop(rampFrames(4800), 5));
    const struct {
        const char* name;
        std::vector<NoteEvent> notes;
        std::int32_t held;
    } cases[] = {
        {"a repeated note-on counts once", {noteOn(0, 60), noteOn(5, 60)}, 1},
        {"one note-off releases it", {noteOff(0, 60)}, 0},
        {"a stray note-off is ignored", {noteOn(0, 62), noteOff(1, 61), noteOff(2, 61)}, 1},
        {"pitches are clamped onto the 128 flags", {noteOn(0, 300), noteOn(1, -4)}, 3},
        {"a clamped note-off releases the clamped pitch",
         {noteOff(0, 127), noteOff(1, 0), noteOff(2, 62)},
         0},
        {"a note-on with velocity 0 is a note-off", {noteOn(0, 40), noteOn(1, 40, 0.0f)}, 0},
    };
    for (const auto& c : cases) {
        play(512, {}, c.notes);
        EXPECT_EQ(engine.playback.heldCount, c.held) << c.name;
    }
    // The last case left nothing held: the gate closes and the block ends in silence.
    EXPECT_TRUE(silent(200, 512));
}

TEST_F(Playback, VelocityScalesNotesButNotPreview) {
    publish(engine, makeLoop(std::vector<StereoFrame>(4800, {0.8f, 0.8f}), 5));
    play(512, {}, {noteOn(0, 60, 0.5f)});
    // The gain is multiplied in double and rounded once, as the engine does, so exact equality can
    // be expected.
    EXPECT_EQ(left[511], static_cast<float>(static_cast<double>(fullGain()) * 0.5) * 0.8f);
    engine.preview.store(1);
    // The note is still held at velocity 0.5, yet preview plays at the full level.
    play(512);
    EXPECT_EQ(left[511], fullGain() * 0.8f);
}

TEST_F(Playback, PreviewAlwaysStartsAtTheLoopsStart) {
    const std::size_t length = 4800;
    publish(engine, makeLoop(rampFrames(length), 5));
    play(1000, {}, {noteOn(0, 60)});
    EXPECT_NEAR(playedFrame(999, length), 999.0, 0.05);

    engine.preview.store(1);
    // The note had brought the position to 1000, and turning preview on moves it back to 0.
    play(300);
    EXPECT_NEAR(playedFrame(0, length), 0.0, 0.05);
    EXPECT_NEAR(playedFrame(299, length), 299.0, 0.05);
    play(300, {}, {noteOn(10, 61)});  // notes neither restart nor gate while previewing
    // The two preview blocks run on without a restart: 300 + 299 = 599.
    EXPECT_NEAR(playedFrame(299, length), 599.0, 0.05);

    // Off again: the held notes keep it playing; without them it fades out.
    engine.preview.store(0);
    // Leaving preview does not move the position, so this block begins at 600 and its last frame
    // is 899.
    play(300);
    EXPECT_NEAR(playedFrame(299, length), 899.0, 0.05);
    play(300, {}, {noteOff(0, 60), noteOff(0, 61)});
    EXPECT_TRUE(silent(193, 300));
}

TEST_F(Playback, BypassFadesOutEvenWhilePreviewing) {
    publish(engine, makeLoop(rampFrames(4800), 5));
    engine.preview.store(1);
    play(512);
    ASSERT_GT(left[511], 0.0f);
    engine.bypass.store(1.0);
    play(512);
    // Bypass closes the gate through the usual fade, so the first frame is quieter but not cut
    // off.
    EXPECT_GT(left[0], 0.0f);
    for (std::size_t k = 1; k < 192; ++k) EXPECT_LT(left[k], left[k - 1]) << k;
    EXPECT_TRUE(silent(193, 512));
    EXPECT_EQ(engine.playhead.load(), -1.0f);
}

TEST_F(Playback, ANewLoopWrapsThePositionAndCrossfades) {
    publish(engine, makeLoop(rampFrames(4800), 5));
    engine.preview.store(1);
    // Ends at position 3100, which wraps to 100 in the loop of 1000 frames published next.
    play(3100);
    const StereoFrame last{left[3099], right[3099]};

    const std::size_t length = 1000;
    publish(engine, makeLoop(rampFrames(length), 6));
    play(512);
    // The first frame is still entirely the old output, then it fades over 192 frames.
    EXPECT_EQ(left[0], last.left);
    EXPECT_EQ(right[0], last.right);
    const float g = fullGain();
    // Halfway through the crossfade the weight is 96 / 192, and the new loop has moved from frame
    // 100 to frame 196.
    const float fresh = g * (0.5f * static_cast<float>(100 + 96) / static_cast<float>(length));
    EXPECT_EQ(right[96], 0.5f * last.right + 0.5f * fresh);
    EXPECT_NEAR(playedFrame(192, length), 292.0, 0.05);
    EXPECT_NEAR(playedFrame(511, length), 611.0, 0.05);
    EXPECT_EQ(engine.playback.playedGeneration, 6u);
}

TEST_F(Playback, TheOutputRateAndHostTempoSetTheStep) {
    publish(engine, makeLoop(rampFrames(192000), 5, tl::builtInSource(), loopSettings(2, 120.0)));
    engine.sampleRate.store(44100.0);
    engine.preview.store(1);
    play(1000);
    // A loop frame lasts 1/48000 s, so at 44100 Hz each output frame advances 48000 / 44100, about
    // 1.0884.
    EXPECT_NEAR(engine.playback.position, 1000.0 * 48000.0 / 44100.0, 1e-6);
    EXPECT_NEAR(engine.playback.position / 1000.0, 1.0884, 1e-4);

    engine.preview.store(0);
    engine.hostPlay.store(1.0);
    // A short block that changes from preview to host play before the start is noted. With no
    // valid musical time the position runs on, so the difference below measures the step alone.
    play(10, {true, false, 0.0, 120.0});
    const double start = engine.playback.position;
    // 240 BPM is twice the loop's 120, which doubles the step.
    play(1000, {true, false, 0.0, 240.0});
    EXPECT_NEAR(engine.playback.position - start, 2000.0 * 48000.0 / 44100.0, 1e-6);
    EXPECT_EQ(engine.hostTempo.load(), 240.0);
}

TEST_F(Playback, DryWetZeroPlaysTheRepeatingPlainSample) {
    const auto source = makeSource(1000, [](std::size_t i) {
        return StereoFrame{0.001f * static_cast<float>(i % 997) - 0.4f, 0.25f};
    });
    auto loop =
        std::make_shared<tl::Loop>(*makeLoop(std::vector<StereoFrame>(4800, {0.7f, 0.7f}), 5, source));
    loop->dryLevel = 0.5f;
    publish(engine, loop);
    engine.mix.store(0.0);
    // The reset puts the mix at 0 at once. Without it the mix would glide down from 1 and the
    // exact comparisons would fail.
    engine.resetRequested.store(1);
    engine.preview.store(1);
    play(4800);

    const float g = fullGain();
    const struct {
        std::size_t frame;
        // The ramp length is the smaller of a quarter repetition (250) and 120 frames. Frame 2989
        // is place 989 of its repetition, 10 before the last, giving 10 / 120; frame 4790 is 9
        // before the loop's last frame, giving 9 / 120.
        float fade;  // up to 120 frames at each repetition's ends and before the loop's end
    } cases[] = {{1500, 1.0f},          {2010, 10.0f / 120.0f}, {2989, 10.0f / 120.0f},
                 {4790, 9.0f / 120.0f}, {3000, 0.0f},           {200, 1.0f}};
    for (const auto& c : cases) {
        const tl::StereoFrame plain = source->frames[c.frame % 1000];
        EXPECT_EQ(left[c.frame], g * (0.0f + (plain.left * (c.fade * 0.5f)) * 1.0f)) << c.frame;
        EXPECT_EQ(right[c.frame], g * (0.0f + (plain.right * (c.fade * 0.5f)) * 1.0f)) << c.frame;
    }
    // Two repetitions of 1000 frames apart, and clear of the fades, the samples must be identical.
    for (std::size_t k = 1200; k < 1800; ++k) EXPECT_EQ(left[k], left[k + 2000]) << k;
}

TEST_F(Playback, OutputLevelIsAnAmplitude) {
    publish(engine, makeLoop(std::vector<StereoFrame>(4800, {0.8f, -0.8f}), 5));
    engine.preview.store(1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The level is limited to 0 to 1 and then squared, so 0.5 gives 0.25 and 2.0 gives 1. NaN has
    // to end in silence.
    const struct {
        double output;
        float gain;
    } cases[] = {{0.5, 0.25f}, {1.0, 1.0f}, {2.0, 1.0f}, {-1.0, 0.0f}, {nan, 0.0f}, {0.0, 0.0f}};
    for (const auto& c : cases) {
        engine.output.store(c.output);
        // Each case starts directly at its gain; otherwise frame 511 would still carry about 7% of
        // the previous level.
        engine.resetRequested.store(1);
        play(512);
        EXPECT_EQ(left[511], c.gain * 0.8f) << c.output;
        EXPECT_EQ(right[511], c.gain * -0.8f) << c.output;
    }
}

TEST_F(Playback, DryWetAndOutputChangesGlideOver4ms) {
    publish(engine, makeLoop(std::vector<StereoFrame>(4800, {0.8f, 0.8f}), 5));
    engine.preview.store(1);
    play(512);
    // The expected remainder below holds only if the glide starts from exactly 1.
    ASSERT_EQ(engine.playback.smoothedMix, 1.0);
    engine.mix.store(0.0);
    engine.output.store(0.0);
    play(512);
    // A one-pole glide with a 4 ms time constant: what is left after 512 frames is e^(-512 / 192).
    const double left512 = std::exp(-512.0 / 192.0);
    EXPECT_NEAR(engine.playback.smoothedMix, left512, 1e-9);
    EXPECT_NEAR(engine.playback.smoothedGain, fullGain() * left512, 1e-9);
    EXPECT_GT(left[0], left[100]);
    EXPECT_GT(left[100], left[511]);
    EXPECT_GT(left[511], 0.0f);
}

TEST_F(Playback, HostTempoIsKeptToHundredths) {
    // The order of the cases matters: a tempo outside 40 to 300 leaves the stored value alone, so
    // 120.01 persists through three of them. Both limits themselves are accepted.
    const struct {
        double tempo;
        double stored;
    } cases[] = {{120.004, 120.0}, {120.006, 120.01}, {350.0, 120.01}, {39.9, 120.01},
                 {0.0, 120.01},    {40.0, 40.0},      {300.0, 300.0}};
    for (const auto& c : cases) {
        play(16, {false, false, 0.0, c.tempo});
        EXPECT_EQ(engine.hostTempo.load(), c.stored) << c.tempo;
    }
    // Missing buffers or no frames write nothing but still take the tempo.
    left.assign(4, 7.0f);
    // A different tempo in each call shows that the second one, with no frames, was taken as well.
    // The untouched 7s show that nothing was written.
    tl::renderBlock(engine, left.data(), nullptr, 4, {false, false, 0.0, 150.0}, nullptr, 0);
    tl::renderBlock(engine, left.data(), left.data(), 0, {false, false, 0.0, 151.0}, nullptr, 0);
    EXPECT_EQ(left, std::vector<float>(4, 7.0f));
    EXPECT_EQ(engine.hostTempo.load(), 151.0);
}

TEST_F(Playback, WithoutALoopItStaysSilent) {
    engine.preview.store(1);
    play(512);
    EXPECT_TRUE(silent(0, 512));
    EXPECT_EQ(engine.playhead.load(), -1.0f);
    // A published loop without frames has to behave like no loop at all.
    publish(engine, makeLoop({}, 5));
    play(512);
    EXPECT_TRUE(silent(0, 512));
}

TEST_F(Playback, AResetReturnsToSilenceAtTheStart) {
    publish(engine, makeLoop(rampFrames(4800), 5));
    play(700, {}, {noteOn(0, 60)});
    // The request is carried out by the next block, which also clears it. The note is forgotten,
    // so the gate stays shut until a new note-on.
    engine.resetRequested.store(1);
    play(64);
    EXPECT_TRUE(silent(0, 64));
    EXPECT_EQ(engine.playback.heldCount, 0);
    EXPECT_EQ(engine.playback.noteHeld[60], 0);
    EXPECT_EQ(engine.resetRequested.load(), 0);

    play(100, {}, {noteOn(0, 60)});
    // Called directly, the reset takes effect without rendering a block, and the playhead reports
    // silence at once.
    tl::resetPlayback(engine);
    EXPECT_EQ(engine.playhead.load(), -1.0f);
    EXPECT_EQ(engine.playback.position, 0.0);
    EXPECT_EQ(engine.playback.fadeLevel, 0.0f);
}

TEST_F(Playback, TheWideVariantEqualsTheNarrowOneWidened) {
    tl::Engine wide;
    quieten(wide);
    const auto source = testing_runtime::clickSource(3000);
    const auto loop = makeLoop(rampFrames(5000), 5, source);
    for (tl::Engine* e : {&engine, &wide}) {
        publish(*e, loop);
        // At 44100 Hz the position falls between loop frames, and a mix of 0.6 brings in the plain
        // sample, so interpolation and blending are compared too.
        e->sampleRate.store(44100.0);
        e->mix.store(0.6);
    }
    // The sequence opens the gate, restarts the loop, releases both notes, stays silent for a
    // block and opens again.
    const std::vector<std::vector<NoteEvent>> blocks = {
        {noteOn(3, 60, 0.7f)}, {}, {noteOn(100, 61), noteOff(300, 60)}, {noteOff(0, 61)}, {}, {noteOn(5, 1)}};
    std::vector<double> wideLeft(333), wideRight(333);
    for (const auto& notes : blocks) {
        play(333, {}, notes);
        tl::renderBlock(wide, wideLeft.data(), wideRight.data(), 333, {}, notes.data(),
                        static_cast<std::int32_t>(notes.size()));
        for (std::size_t k = 0; k < 333; ++k) {
            // The double output must be the float result widened, not a more precise calculation,
            // hence exact equality.
            ASSERT_EQ(static_cast<double>(left[k]), wideLeft[k]) << k;
            ASSERT_EQ(static_cast<double>(right[k]), wideRight[k]) << k;
        }
    }
    // The last block has to be audible, so the comparison was not made on silence alone.
    EXPECT_GT(left[332], 0.0f);
}

// The flavour is given when the engine is constructed, so this variant passes it through the base
// constructor.
class StandalonePlayback : public Playback {
  protected:
    StandalonePlayback() : Playback(tl::Engine::Flavour::standalone) {}
};

TEST_F(StandalonePlayback, IgnoresNotesAndPlaysThePreview) {
    publish(engine, makeLoop(rampFrames(4800), 5));
    // The note is neither played nor counted, so it cannot open the gate later on.
    play(tl::standaloneBlockFrames, {}, {noteOn(0, 60)});
    EXPECT_TRUE(silent(0, 512));
    EXPECT_EQ(engine.playback.heldCount, 0);

    engine.preview.store(1);
    play(tl::standaloneBlockFrames);
    EXPECT_NEAR(playedFrame(0, 4800), 0.0, 0.05);
    // By the last of 512 frames the fade in is complete and the level is exact.
    EXPECT_EQ(left[511], fullGain() * 0.5f);
    engine.bypass.store(1.0);
    play(tl::standaloneBlockFrames);
    EXPECT_TRUE(silent(193, 512));
}

}  // namespace
