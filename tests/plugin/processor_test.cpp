// The unit's audio processor side: setup, parameter queues, transport, notes and buffers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "allocations.h"
#include "engine/engine.h"
#include "fakes.h"
#include "process_block.h"
#include "unit_fixture.h"

namespace {

// Calls the processor as a host would, then reads the engine's fields and the output buffers to
// see what arrived. Each test starts with a new unit from the fixture, fills one or more Blocks
// and passes their data to process on its own thread. The engine keeps its state between calls, so
// later blocks and table rows often build on what earlier ones left behind. Tests that need sound
// wait for the loop first, because it is rendered on another thread.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST_F(UnitTest, BusArrangements) {
    mv::SpeakerArrangement stereo = mv::speaker::kStereo;
    mv::SpeakerArrangement mono = mv::speaker::kMono;
    mv::SpeakerArrangement pair[2] = {mv::speaker::kStereo, mv::speaker::kStereo};
    // Each refused call differs from the accepted one in a single respect: an input bus, a mono
    // output, a null output list or a second output.
    EXPECT_EQ(processor->setBusArrangements(&stereo, 1, &stereo, 1), mv::kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, &mono, 1), mv::kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, nullptr, 1), mv::kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, pair, 2), mv::kResultFalse);
    EXPECT_EQ(processor->setBusArrangements(nullptr, 0, &stereo, 1), mv::kResultOk);

    // Starts at 0, so the 3 below, the left and right speaker bits 1 | 2, must have been written
    // by the call.
    mv::SpeakerArrangement arrangement = 0;
    EXPECT_EQ(processor->getBusArrangement(mv::kOutput, 0, &arrangement), mv::kResultOk);
    EXPECT_EQ(arrangement, 3u);
    EXPECT_EQ(processor->getBusArrangement(mv::kInput, 0, &arrangement), mv::kInvalidArgument);
    EXPECT_EQ(processor->getBusArrangement(mv::kOutput, 1, &arrangement), mv::kInvalidArgument);
    EXPECT_EQ(processor->getBusArrangement(mv::kOutput, 0, nullptr), mv::kInvalidArgument);

    EXPECT_EQ(processor->canProcessSampleSize(mv::kSample32), mv::kResultOk);
    EXPECT_EQ(processor->canProcessSampleSize(mv::kSample64), mv::kResultOk);
    EXPECT_EQ(processor->canProcessSampleSize(2), mv::kResultFalse);
}

TEST_F(UnitTest, SetupProcessingBounds) {
    struct Case {
        double rate;
        mv::int32 sampleSize;
        mv::int32 maxBlock;
        mv::tresult result;
    };
    // The limits belong to the range: 8000 and 768000 pass, 7999 and 768001 do not. NaN needs its
    // own row because it compares false with both limits, so a check written as "below or above"
    // would let it in. A largest block of 0 is accepted, -1 is not.
    const Case cases[] = {
        {7999.0, mv::kSample32, 512, mv::kInvalidArgument},
        {768001.0, mv::kSample32, 512, mv::kInvalidArgument},
        {nan, mv::kSample32, 512, mv::kInvalidArgument},
        {48000.0, 2, 512, mv::kInvalidArgument},
        {48000.0, mv::kSample32, -1, mv::kInvalidArgument},
        {8000.0, mv::kSample64, 0, mv::kResultOk},
        {768000.0, mv::kSample32, 4096, mv::kResultOk},
        {44100.0, mv::kSample32, 256, mv::kResultOk},
    };
    // Follows the last accepted rate, since a refused setup must leave the engine's rate as it
    // was: 48000 through the five refusals, then 8000, 768000 and 44100.
    double stored = engine().sampleRate.load();
    EXPECT_EQ(stored, 48000.0);
    for (const Case& c : cases) {
        mv::ProcessSetup setup{mv::kRealtime, c.sampleSize, c.maxBlock, c.rate};
        EXPECT_EQ(processor->setupProcessing(&setup), c.result) << c.rate;
        if (c.result == mv::kResultOk) stored = c.rate;
        EXPECT_EQ(engine().sampleRate.load(), stored) << c.rate;
    }
    EXPECT_EQ(engine().sampleRate.load(), 44100.0);
    EXPECT_EQ(processor->setupProcessing(nullptr), mv::kInvalidArgument);
}

TEST_F(UnitTest, ParameterQueuesApplyTheirLastPoint) {
    Block block(64);
    // The checks below show which id feeds which field: 100 mix, 101 output, 102 hostPlay, 103
    // bypass. Id 100 appears twice, and the later queue, 1.7 clamped to 1, decides the mix.
    block.changes.queues = {
        {101, {0.2, 0.9}},  // the last point wins
        {103, {0.6}},       // switches become 0 or 1
        {100, {0.3, nan}},  // a NaN last point is ignored
        {7, {0.1}},         // unknown ids are ignored
        {102, {}},          // an empty queue is skipped
        {100, {1.7}},       // clamped
    };
    // Its value would switch hostPlay on if it were used, so the 0 expected below shows that a
    // point that cannot be read changes nothing.
    fakes::ParamQueue failing(102, {1.0});
    failing.failReads = true;
    block.changes.queues.push_back(failing);
    ASSERT_EQ(processor->process(&block.data), mv::kResultOk);
    EXPECT_EQ(engine().output.load(), 0.9);
    EXPECT_EQ(engine().bypass.load(), 1.0);
    EXPECT_EQ(engine().mix.load(), 1.0);
    EXPECT_EQ(engine().hostPlay.load(), 0.0);

    Block second(64);
    // Covers the other side of each rule: -0.5 clamps to 0, 0.49 switches off and 0.5 switches on,
    // so the threshold itself counts as on. Mix and bypass are both 1 from the first block, which
    // makes their fall to 0 visible.
    second.changes.queues = {{100, {-0.5}}, {103, {0.49}}, {102, {0.5}}};
    ASSERT_EQ(processor->process(&second.data), mv::kResultOk);
    EXPECT_EQ(engine().mix.load(), 0.0);
    EXPECT_EQ(engine().bypass.load(), 0.0);
    EXPECT_EQ(engine().hostPlay.load(), 1.0);
}

TEST_F(UnitTest, HostTempoIsRoundedAndBounded) {
    struct Case {
        mv::uint32 state;
        double tempo;
        double hostTempo;  // afterwards
    };
    // The rows depend on their order, as an ignored tempo must leave the value of the row before.
    // Tempos are rounded to two decimals, 120.004 to 120.0 and 120.006 to 120.01, and the range
    // from 40 to 300 includes both ends.
    const Case cases[] = {
        {mv::ProcessContext::kTempoValid, 120.004, 120.0},
        {mv::ProcessContext::kTempoValid, 350.0, 120.0},  // out of range: unchanged
        {mv::ProcessContext::kTempoValid, 120.006, 120.01},
        {0, 90.0, 120.01},  // not valid: unchanged
        {mv::ProcessContext::kTempoValid, 40.0, 40.0},
        {mv::ProcessContext::kTempoValid, 300.0, 300.0},
        {mv::ProcessContext::kTempoValid, 39.99, 300.0},
        {mv::ProcessContext::kTempoValid, nan, 300.0},
    };
    for (const Case& c : cases) {
        Block block(32);
        block.data.numSamples = 0;  // the unit itself, not the engine, must store the tempo
        block.context.state = c.state;
        block.context.tempo = c.tempo;
        block.data.processContext = &block.context;
        ASSERT_EQ(processor->process(&block.data), mv::kResultOk);
        // The comparison is exact, so the rounding must yield the same double as the literal
        // 120.01.
        EXPECT_EQ(engine().hostTempo.load(), c.hostTempo) << c.tempo;
    }
}

TEST_F(UnitTest, TransportPlaysTheLoopWithHostPlay) {
    ASSERT_TRUE(waitForLoop());
    // Set directly in the engine, so this test does not depend on the parameter queues.
    engine().hostPlay.store(1.0);
    Block block(512);
    block.context.state = mv::ProcessContext::kPlaying | mv::ProcessContext::kTempoValid |
                          mv::ProcessContext::kProjectTimeMusicValid;
    block.context.tempo = 122.0;
    block.context.projectTimeMusic = 0.0;
    block.data.processContext = &block.context;
    ASSERT_EQ(processor->process(&block.data), mv::kResultOk);
    // Any level above 0 shows that the loop has begun to fade in. No note was sent, so the
    // transport alone started it.
    EXPECT_GT(engine().playback.fadeLevel, 0.0f);

    Block stopped(512);
    stopped.context.state = mv::ProcessContext::kTempoValid;  // not playing
    stopped.context.tempo = 122.0;
    stopped.data.processContext = &stopped.context;
    // The fade out may take these three blocks, 3 * 512 = 1536 frames or 32 ms at 48000 Hz, and
    // must then have reached exactly 0.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(processor->process(&stopped.data), mv::kResultOk);
    EXPECT_EQ(engine().playback.fadeLevel, 0.0f);
}

TEST_F(UnitTest, NoteEventsAreFilteredAndClamped) {
    Block block(512);
    // Of the five events only two notes may arrive: 60, whose offset lies before the block, and
    // 61, whose offset lies past its end. A bad offset is corrected; it does not cost the note.
    block.events.noteOn(-5, 60, 0.8f);
    block.events.noteOn(9999, 61, 0.8f);  // lands on the block's last frame
    block.events.noteOn(0, 62, 0.8f, 1);  // another bus
    block.events.noteOn(0, 63, 0.8f);
    // Indexes count from 0, so this is the note-on of pitch 63.
    block.events.failingIndex = 3;  // a failing read is skipped
    mv::Event other{};
    other.type = mv::Event::kPolyPressureEvent;
    // The pitch sits where a note-on would carry it, so code that overlooked the event type would
    // hold note 64.
    other.noteOn.pitch = 64;
    block.events.events.push_back(other);
    ASSERT_EQ(processor->process(&block.data), mv::kResultOk);
    // A reference, not a copy: the checks after the release block read the engine's state as it is
    // then.
    const tl::PlaybackState& playback = engine().playback;
    EXPECT_EQ(playback.heldCount, 2);
    EXPECT_EQ(playback.noteHeld[60], 1);
    EXPECT_EQ(playback.noteHeld[61], 1);
    EXPECT_EQ(playback.noteHeld[62] + playback.noteHeld[63] + playback.noteHeld[64], 0);

    Block release(64);
    release.events.noteOff(0, 60);
    ASSERT_EQ(processor->process(&release.data), mv::kResultOk);
    // Only pitch 60 was released, so 61 is still held from the block before.
    EXPECT_EQ(playback.heldCount, 1);
    EXPECT_EQ(playback.noteHeld[60], 0);
}

TEST_F(UnitTest, ALateNoteLeavesTheBlockSilentUntilItsFrame) {
    ASSERT_TRUE(waitForLoop());
    Block block(512);
    block.events.noteOn(9999, 60, 1.0f);
    ASSERT_EQ(processor->process(&block.data), mv::kResultOk);
    // The offset 9999 becomes 511, the last of 512 frames. Frames 0 to 510 must be silent, and
    // frame 511 is left out because the note may already sound there.
    for (std::size_t i = 0; i < 511; ++i) ASSERT_EQ(block.left32[i], 0.0f) << i;
    // Shows that the note did arrive, so the silence above is not that of a dropped event.
    EXPECT_EQ(engine().playback.heldCount, 1);
}

TEST_F(UnitTest, MoreThan256NotesKeepTheFirst256AndReset) {
    // Pitch 10 is the witness for the reset: nothing later in the oversized block releases it, so
    // only a reset can clear it.
    Block held(16);
    held.events.noteOn(0, 10, 1.0f);
    ASSERT_EQ(processor->process(&held.data), mv::kResultOk);
    ASSERT_EQ(engine().playback.noteHeld[10], 1);

    // 256 note-ons of pitch 60, then 44 more of other pitches that must not be kept.
    Block block(512);
    // With 256 + 44 = 300 events the block goes over the limit. The first 256 share one pitch, so
    // the held count must end at 1, and any higher count would mean that one of the pitches 61 to
    // 104 got through.
    for (int i = 0; i < 256; ++i) block.events.noteOn(0, 60, 1.0f);
    for (int i = 0; i < 44; ++i) block.events.noteOn(0, static_cast<mv::int16>(61 + i), 1.0f);
    ASSERT_EQ(processor->process(&block.data), mv::kResultOk);
    EXPECT_EQ(engine().playback.noteHeld[10], 0) << "the reset dropped the note held before";
    EXPECT_EQ(engine().playback.heldCount, 1);
    EXPECT_EQ(engine().playback.noteHeld[61], 0);

    Block exactly(512);
    // Runs through the pitches 0 to 127 twice, 256 events in all. A repeated note-on does not
    // count again, so 128 notes are held.
    for (int i = 0; i < 256; ++i) exactly.events.noteOn(0, static_cast<mv::int16>(i % 128), 1.0f);
    ASSERT_EQ(processor->process(&exactly.data), mv::kResultOk);
    EXPECT_EQ(engine().playback.heldCount, 128);
    EXPECT_EQ(engine().playback.noteHeld[60], 1) << "256 notes are no reason to reset";
}

TEST_F(UnitTest, DeactivatedBusesAreLeftAlone) {
    // The last argument is the new state, and 0 switches the event bus off.
    EXPECT_EQ(component->activateBus(mv::kEvent, mv::kInput, 0, 0), mv::kResultOk);
    Block notes(64);
    notes.events.noteOn(0, 60, 1.0f);
    ASSERT_EQ(processor->process(&notes.data), mv::kResultOk);
    EXPECT_EQ(engine().playback.heldCount, 0);

    EXPECT_EQ(component->activateBus(mv::kAudio, mv::kOutput, 0, 0), mv::kResultOk);
    Block block(256);
    // Sent along with the switched-off output to show that process still reads the queues when it
    // has no bus to write.
    block.changes.queues = {{100, {0.4}}};
    ASSERT_EQ(processor->process(&block.data), mv::kResultOk);
    // Neither the samples nor the silence flags may change, as the bus is not the unit's to write
    // while it is off.
    EXPECT_TRUE(block.untouched());
    EXPECT_EQ(engine().mix.load(), 0.4) << "parameters still apply";
}

TEST_F(UnitTest, BlockShapes) {
    {
        // Three channels are refused before anything is written, so both the samples and the flags
        // keep their starting values.
        Block block(64);
        block.bus.numChannels = 3;
        EXPECT_EQ(processor->process(&block.data), mv::kResultFalse);
        EXPECT_TRUE(block.untouched());
    }
    {
        Block block(64);
        // 2 is neither of the two known sample sizes, the same value canProcessSampleSize refuses.
        block.data.symbolicSampleSize = 2;
        EXPECT_EQ(processor->process(&block.data), mv::kResultFalse);
    }
    {
        Block block(64);
        // A host may call process without frames or without outputs just to deliver parameters, so
        // these shapes succeed and write nothing.
        block.data.numSamples = 0;
        EXPECT_EQ(processor->process(&block.data), mv::kResultOk);
        EXPECT_TRUE(block.untouched());
    }
    {
        Block block(64);
        block.data.numOutputs = 0;
        EXPECT_EQ(processor->process(&block.data), mv::kResultOk);
        EXPECT_TRUE(block.untouched());
    }
    {
        Block block(64);
        // The count still says one output here, so the pointer has to be checked as well as
        // numOutputs.
        block.data.outputs = nullptr;
        EXPECT_EQ(processor->process(&block.data), mv::kResultOk);
    }
    {
        Block block(64);
        // With the right buffer missing, the left one is not written either, though the call
        // succeeds and the silence flags are still cleared.
        block.channels32[1] = nullptr;
        EXPECT_EQ(processor->process(&block.data), mv::kResultOk);
        EXPECT_EQ(block.bus.silenceFlags, 0u);
        EXPECT_EQ(block.left32[0], 7.0f);
    }
    {
        Block block(64);
        // The whole channel list is missing, so process must not look up even the first channel in
        // it.
        block.bus.channelBuffers32 = nullptr;
        EXPECT_EQ(processor->process(&block.data), mv::kResultOk);
    }
    EXPECT_EQ(processor->process(nullptr), mv::kInvalidArgument);
}

TEST_F(UnitTest, RendersSilenceWithoutNotesAndClearsSilenceFlags) {
    Block block(128);
    ASSERT_EQ(processor->process(&block.data), mv::kResultOk);
    EXPECT_EQ(block.bus.silenceFlags, 0u);
    // The buffers started at 7, so these zeros were written. The flags are cleared even though the
    // output happens to be silent.
    for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(block.left32[i], 0.0f);
}

// Two units with the same loop play a note the same way in both sample sizes.
TEST_F(UnitTest, BothSampleSizesRenderTheSameSignal) {
    // A second unit is needed because playback moves on with each call; one unit rendering twice
    // would give two successive stretches of sound. It starts with one reference, and
    // queryInterface adds another.
    tlvst::Unit* other = new tlvst::Unit();
    void* out = nullptr;
    ASSERT_EQ(other->queryInterface(mv::tuid(mv::Processor::iid), &out), mv::kResultOk);
    auto* otherProcessor = static_cast<mv::Processor*>(out);
    ASSERT_TRUE(waitForLoop());
    // The other unit renders its own loop, so it gets its own wait. Comparing before both loops
    // exist would set sound against silence.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (tl::viewSnapshot(other->model()).loop == nullptr && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(tl::viewSnapshot(other->model()).loop, nullptr);

    double peak = 0.0;
    for (int blockIndex = 0; blockIndex < 8; ++blockIndex) {
        Block single(256, mv::kSample32);
        Block twice(256, mv::kSample64);
        // Only the first block carries the note. The remaining seven check that it continues alike
        // in both units, over 8 * 256 = 2048 frames.
        if (blockIndex == 0) {
            single.events.noteOn(0, 60, 0.8f);
            twice.events.noteOn(0, 60, 0.8f);
        }
        ASSERT_EQ(processor->process(&single.data), mv::kResultOk);
        ASSERT_EQ(otherProcessor->process(&twice.data), mv::kResultOk);
        for (std::size_t i = 0; i < 256; ++i) {
            // Widening a float to double is exact, so equality demands that the 64-bit path
            // delivers the very values of the 32-bit path, not more precise ones.
            ASSERT_EQ(static_cast<double>(single.left32[i]), twice.left64[i]) << blockIndex << ":" << i;
            ASSERT_EQ(static_cast<double>(single.right32[i]), twice.right64[i]) << blockIndex << ":" << i;
            peak = std::max(peak, std::abs(twice.left64[i]));
        }
    }
    // Guards against two silent outputs, which would also be equal.
    EXPECT_GT(peak, 0.001);
    // Gives back the processor reference first, so that the creation reference is the last one and
    // its release returns 0.
    otherProcessor->release();
    EXPECT_EQ(other->release(), 0u);
}

TEST_F(UnitTest, ProcessAllocatesNothing) {
    ASSERT_TRUE(waitForLoop());
    Block block(512);
    block.events.noteOn(3, 60, 0.8f);
    block.events.noteOff(400, 60);
    block.changes.queues = {{100, {0.5}}, {101, {0.6, 0.7}}};
    block.context.state = mv::ProcessContext::kTempoValid | mv::ProcessContext::kPlaying;
    block.context.tempo = 128.0;
    block.data.processContext = &block.context;
    // Read only after the block is filled, because its lists allocate while they are set up.
    const std::uint64_t before = allocations::madeByThisThread();
    // Reuses the same block, so note-on, note-off and both parameter queues are handled anew in
    // each of the 20 calls.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(processor->process(&block.data), mv::kResultOk);
    EXPECT_EQ(allocations::madeByThisThread(), before);
}

}  // namespace
