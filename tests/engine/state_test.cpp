/*
 * Saves engines to byte vectors, loads the bytes back whole, edited, damaged or through a faulty
 * stream, and compares the engine before and after. The State fixture prepares one engine with an
 * edited texture and its own sample, waits for its render and saves it once; tests copy those
 * bytes, overwrite fields at fixed offsets and load the result. An accepted stream has to bring
 * back settings, sample, controls and loop together, while a refused one must leave everything
 * that imageOf captures as it was. Only the tests of piece sizes and stream faults set up a
 * MemoryStream themselves; the others go through saved and load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "engine/patterns.h"
#include "runtime_support.h"

namespace {

using testing_runtime::Image;
using testing_runtime::imageOf;
using testing_runtime::MemoryStream;
using testing_runtime::quieten;
using testing_runtime::sameFrames;
using testing_runtime::sameSettings;
using testing_runtime::waitForRender;
using Bytes = std::vector<unsigned char>;

// Byte offsets of the fields of a version 2 stream.
constexpr std::size_t versionAt = 4, barSeedsAt = 88, orderAt = 152, mixAt = 168, outputAt = 176,
                      hostPlayAt = 184, bypassAt = 192, nameLengthAt = 200, nameAt = 204;

// The argument's type decides how many bytes are overwritten, so it must match the field: 1.5f for
// a dial, 1.5 for a control, std::uint32_t for the integers. There is no bounds check.
template <typename T>
void poke(Bytes& bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}
// Copies instead of casting the pointer, so the offset needs no particular alignment. T cannot be
// deduced and has to be named.
template <typename T>
T peek(const Bytes& bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
// save the bytes written so far are returned.
Bytes saved(tl::Engine& engine) {
    MemoryStream stream;
    EXPECT_TRUE(tl::saveState(engine, stream));
    return stream.bytes;
}

// Takes the bytes by value, so the caller's copy stays intact for the next case. piece limits how
// much the stream hands over at a time.
bool load(tl::Engine& engine, Bytes bytes, std::int32_t piece = tl::maxStreamPiece) {
    MemoryStream stream(std::move(bytes));
    stream.piece = piece;
    return tl::loadState(engine, stream);
}

// Source and loop are compared by identity, not content: replacing either with an equal copy
// already counts as a change. The name tells which case failed.
void expectUnchanged(const Image& a, const Image& b, const std::string& name) {
    EXPECT_TRUE(sameSettings(a.settings, b.settings)) << name;
    EXPECT_EQ(a.source, b.source) << name;
    EXPECT_EQ(a.loop, b.loop) << name;
    EXPECT_EQ(a.history, b.history) << name;
    EXPECT_EQ(a.requested, b.requested) << name;
    EXPECT_EQ(a.rendered, b.rendered) << name;
    EXPECT_EQ(a.failed, b.failed) << name;
    EXPECT_EQ(a.mix, b.mix) << name;
    EXPECT_EQ(a.output, b.output) << name;
    EXPECT_EQ(a.hostPlay, b.hostPlay) << name;
    EXPECT_EQ(a.bypass, b.bypass) << name;
    EXPECT_EQ(a.preview, b.preview) << name;
    EXPECT_EQ(a.resetRequested, b.resetRequested) << name;
    EXPECT_EQ(a.slot, b.slot) << name;
}

// An engine holding a short, non-default texture on a loaded sample, with its loop rendered.
class State : public ::testing::Test {
  protected:
    static constexpr std::size_t sourceFrames = 20000;  // more than one 64 KiB piece of frames

    State() {
        // The sample goes in before the edits, so the texture is built on it from the start.
        tl::replaceSource(original, testing_runtime::clickSource(sourceFrames, "take 1.wav"));
        tl::setTextValue(original, tl::TextField::tempo, 290.0);
        // A fixed starting value, so the commands that use it give the same texture in every run.
        std::uint32_t randomState = 11;
        for (std::int32_t id :
             {tl::command::firstStyle + 1, tl::command::firstDialLock + 4, tl::command::vortel,
              tl::command::firstBarHeader + 2, tl::command::firstBarBody + 3})
            tl::runCommand(original, id, randomState, tl::viewSnapshot(original).settings);
        tl::setDialValue(original, 9, 0.4f, true);
        original.mix.store(0.25);
        original.output.store(0.5);
        original.hostPlay.store(1.0);
        // EXPECT, because ASSERT cannot be used in a constructor. The wait gives the tests a
        // finished loop to compare with.
        EXPECT_TRUE(waitForRender(original));
        stream = saved(original);
    }

    tl::Engine original;
    Bytes stream;
};

TEST_F(State, RoundTripRestoresTextureSampleControlsAndLoop) {
    // 212 fixed bytes, 10 for "take 1.wav" and 160000 for the frames. The loop is not in the
    // stream; it has to be rendered again on load.
    ASSERT_EQ(stream.size(), 212 + 10 + 8 * sourceFrames);
    tl::Engine restored;
    // Preview and a dial edit give the target some state of its own, which the load must clear:
    // preview returns to 0 and the history is empty.
    restored.preview.store(1);
    tl::setDialValue(restored, 0, 0.1f, true);
    ASSERT_TRUE(load(restored, stream));

    const Image was = imageOf(original);
    const Image now = imageOf(restored);
    EXPECT_TRUE(sameSettings(now.settings, was.settings));
    EXPECT_EQ(now.source->name, "take 1.wav");
    EXPECT_TRUE(sameFrames(now.source->frames, was.source->frames));
    EXPECT_EQ(now.source->truncated, false);
    EXPECT_EQ(now.mix, 0.25);
    EXPECT_EQ(now.output, 0.5);
    EXPECT_EQ(now.hostPlay, 1.0);
    EXPECT_EQ(now.bypass, 0.0);
    EXPECT_EQ(now.preview, 0);
    EXPECT_EQ(now.history, 0u);
    EXPECT_FALSE(now.failed);
    // No wait comes before this: when loadState returns, no render may be outstanding.
    EXPECT_EQ(now.requested, now.rendered);
    EXPECT_EQ(now.resetRequested, 1);
    // The load rendered synchronously and handed the loop to the audio side.
    ASSERT_TRUE(now.loop);
    EXPECT_EQ(now.slot, now.loop.get());
    EXPECT_EQ(now.loop->generation, now.rendered);
    // Equal frames show that settings and sample alone determine the loop.
    EXPECT_TRUE(sameFrames(now.loop->frames, was.loop->frames));

    EXPECT_EQ(saved(restored), stream);
}

TEST_F(State, ControlsAreClampedAndSnappedOnLoad) {
    Bytes bytes = stream;
    // The two switches are stored as doubles and settle on the nearer end: 0.7 becomes 1.0 and 0.3
    // becomes 0.0. Values outside 0 to 1 are refused, as the rejection cases show.
    poke(bytes, hostPlayAt, 0.7);
    poke(bytes, bypassAt, 0.3);
    // Both ends of the range, 1.0 here and 0.0 for the output, are accepted unchanged.
    poke(bytes, mixAt, 1.0);
    poke(bytes, outputAt, 0.0);
    tl::Engine restored;
    ASSERT_TRUE(load(restored, bytes));
    EXPECT_EQ(restored.hostPlay.load(), 1.0);
    EXPECT_EQ(restored.bypass.load(), 0.0);
    EXPECT_EQ(restored.mix.load(), 1.0);
    EXPECT_EQ(restored.output.load(), 0.0);
}

TEST_F(State, LegacyStreamsStayLegacyUntilTheSeedChanges) {
    Bytes legacy = stream;
    // Removing the 16 order bytes turns the stream into the version 1 layout. Everything after
    // them moves down, so the offsets from mixAt on do not fit this copy.
    legacy.erase(legacy.begin() + orderAt, legacy.begin() + orderAt + 16);
    poke(legacy, versionAt, std::uint32_t{1});
    tl::Engine restored;
    ASSERT_TRUE(load(restored, legacy));
    const tl::Settings s = tl::viewSnapshot(restored).settings;
    EXPECT_EQ(s.mapped, 0);
    EXPECT_EQ(s.orderCount, 0);
    EXPECT_EQ(s.order, (std::array<std::uint8_t, 16>{}));
    EXPECT_EQ(saved(restored), legacy);

    // The new seed gives the texture a stored order, so the next save uses version 2 and is 16
    // bytes longer.
    tl::setTextValue(restored, tl::TextField::seed, 31337.0);
    const Bytes remapped = saved(restored);
    EXPECT_EQ(peek<std::uint32_t>(remapped, versionAt), 2u);
    EXPECT_EQ(remapped.size(), legacy.size() + 16);
    const tl::SectionOrder order = tl::sectionOrder(tl::viewSnapshot(restored).settings);
    // All 16 bytes must match, including those beyond the bars in use.
    EXPECT_EQ(std::memcmp(remapped.data() + orderAt, order.data(), 16), 0);

    // Other versions are refused whichever layout follows.
    for (std::uint32_t version : {0u, 3u, 0xFFFFFFFFu}) {
        // Tried with both layouts, so that the version number itself is what gets refused.
        Bytes unknown = legacy;
        poke(unknown, versionAt, version);
        EXPECT_FALSE(load(restored, unknown)) << version;
        unknown = stream;
        poke(unknown, versionAt, version);
        EXPECT_FALSE(load(restored, unknown)) << version;
    }
}

TEST_F(State, LongNamesAreSavedAsTheirFirst1024Bytes) {
    std::string name(2000, 'n');
    // A repeating alphabet instead of one letter, so bytes taken from the wrong place would show.
    for (std::size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char>('a' + i % 26);
    tl::Engine engine;
    // The engine holds all 2000 bytes; the cut happens on saving.
    tl::replaceSource(engine, testing_runtime::clickSource(700, name.c_str()));
    const Bytes bytes = saved(engine);
    EXPECT_EQ(peek<std::uint32_t>(bytes, nameLengthAt), 1024u);
    EXPECT_EQ(std::string(bytes.begin() + nameAt, bytes.begin() + nameAt + 1024), name.substr(0, 1024));
    ASSERT_TRUE(load(engine, bytes));
    EXPECT_EQ(tl::viewSnapshot(engine).source->name, name.substr(0, 1024));
}

// A long name is cut before the UTF-8 character that does not fit whole into 1024 bytes.
TEST_F(State, LongNamesAreCutAtAWholeCharacter) {
    const struct {
        const char* character;  // placed so that its first byte is byte 1023 of the name
        std::size_t saved;
    } cases[] = {
        {"\xC3\xBC", 1023},          // two bytes across byte 1024
        {"\xE2\x82\xAC", 1023},      // three bytes
        {"\xF0\x9F\x8E\xB5", 1023},  // four bytes
        {"z", 1024},                 // a one-byte character fits
    };
    for (const auto& c : cases) {
        // 1023 letters put the character's first byte at index 1023, the last place that fits. Any
        // character longer than one byte then crosses the limit, and the whole of it is dropped.
        std::string name(1023, 'n');
        name += c.character;
        // The filler keeps the name over the limit even for the one-byte case, which would
        // otherwise be exactly 1024 long.
        name.resize(2000, 'm');
        tl::Engine engine;
        tl::replaceSource(engine, testing_runtime::clickSource(700, name.c_str()));
        const Bytes bytes = saved(engine);
        EXPECT_EQ(peek<std::uint32_t>(bytes, nameLengthAt), c.saved) << c.character;
        ASSERT_TRUE(load(engine, bytes));
        EXPECT_EQ(tl::viewSnapshot(engine).source->name, name.substr(0, c.saved)) << c.character;
    }
    // Three bytes before the cut and a fourth after it: the character starting at byte 1021.
    std::string name(1021, 'n');
    // 1021 + 4 = 1025, one byte too many, so the cut has to step back over three bytes to 1021.
    name += "\xF0\x9F\x8E\xB5";
    name.resize(2000, 'm');
    tl::Engine engine;
    tl::replaceSource(engine, testing_runtime::clickSource(700, name.c_str()));
    EXPECT_EQ(peek<std::uint32_t>(saved(engine), nameLengthAt), 1021u);
}

// Bytes that are not UTF-8 where the name is cut keep the plain 1024-byte limit.
TEST_F(State, NamesThatAreNotUtf8AreCutAtTheLimit) {
    std::string name(1020, 'n');
    // 0x80 is a continuation byte with no lead byte. Four of them, at 1020 to 1023, stand before
    // the cut, more than the three a UTF-8 character can have, so stepping back finds no character
    // to spare.
    name.append(980, '\x80');
    tl::Engine engine;
    tl::replaceSource(engine, testing_runtime::clickSource(700, name.c_str()));
    const Bytes bytes = saved(engine);
    EXPECT_EQ(peek<std::uint32_t>(bytes, nameLengthAt), 1024u);
    ASSERT_TRUE(load(engine, bytes));
    EXPECT_EQ(tl::viewSnapshot(engine).source->name, name.substr(0, 1024));
}

// A stream written elsewhere whose name ends inside a character loads with the name as it is.
TEST_F(State, StreamNamesEndingMidCharacterLoadAsTheyAre) {
    // Rebuilds the stream around a new name: everything before the length, the new length and
    // name, then all that followed the old name.
    Bytes bytes(stream.begin(), stream.begin() + nameLengthAt);
    // 0xC3 opens a two-byte character whose second byte is absent.
    const std::string name = "take \xC3";
    const std::uint32_t length = static_cast<std::uint32_t>(name.size());
    bytes.resize(bytes.size() + 4);
    poke(bytes, nameLengthAt, length);
    bytes.insert(bytes.end(), name.begin(), name.end());
    // 204 + 10 = 214, where the truncated flag starts.
    const std::size_t oldName = nameAt + peek<std::uint32_t>(stream, nameLengthAt);
    bytes.insert(bytes.end(), stream.begin() + static_cast<std::ptrdiff_t>(oldName), stream.end());
    tl::Engine restored;
    ASSERT_TRUE(load(restored, bytes));
    EXPECT_EQ(tl::viewSnapshot(restored).source->name, name);
    // At 6 bytes the name is far below the limit, so saving must not trim its broken end.
    EXPECT_EQ(saved(restored), bytes);
}

TEST_F(State, PiecesOfSevenBytesLoadNormally) {
    tl::Engine restored;
    // Doubles and frames take 8 bytes, so none can arrive in one read of 7; the loader has to go
    // on reading until a field is complete.
    ASSERT_TRUE(load(restored, stream, 7));
    EXPECT_TRUE(sameSettings(tl::viewSnapshot(restored).settings, tl::viewSnapshot(original).settings));

    MemoryStream whole(stream);
    ASSERT_TRUE(tl::loadState(restored, whole));
    // The 160000 bytes of frames exceed one piece, so the loader must ask for full pieces and
    // never for more.
    EXPECT_EQ(whole.largestRequest, tl::maxStreamPiece);
    // Bytes after the frames are not read.
    Bytes longer = stream;
    longer.insert(longer.end(), {1, 2, 3});
    EXPECT_TRUE(load(restored, longer));
}

TEST_F(State, SavingWritesPiecesAndStopsAtTheFirstFailedWrite) {
    MemoryStream partial;
    // Saving has to continue from the count actually taken; assuming a whole piece was written
    // would leave gaps in the bytes.
    partial.piece = 1000;  // every write takes only part of what it is offered
    ASSERT_TRUE(tl::saveState(original, partial));
    EXPECT_EQ(partial.bytes, stream);
    EXPECT_LE(partial.largestRequest, tl::maxStreamPiece);

    for (auto fault :
         {MemoryStream::Fault::failCall, MemoryStream::Fault::reportZero, MemoryStream::Fault::reportMore}) {
        // Offset 0 hits the very first write, and 300 lies beyond the 222 bytes that precede the
        // frames.
        for (std::size_t at : {std::size_t{0}, std::size_t{300}}) {
            MemoryStream broken;
            broken.fault = fault;
            broken.faultAt = at;
            EXPECT_FALSE(tl::saveState(original, broken)) << static_cast<int>(fault) << " at " << at;
        }
    }
}

TEST_F(State, EveryRejectionLeavesTheEngineUntouched) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 204 + 10 + 8 = 222: past the name, the truncated flag and the frame count.
    const std::size_t framesAt = nameAt + 10 + 8;
    const struct {
        const char* name;
        // Each case edits a fresh copy of the good stream, so the refusal can be traced to that
        // one change.
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"magic byte 0", [](Bytes& b) { b[0] = 'x'; }},
        {"magic byte 1", [](Bytes& b) { b[1] = 't'; }},
        {"magic byte 2", [](Bytes& b) { b[2] = 'l'; }},
        {"magic byte 3", [](Bytes& b) { b[3] = '2'; }},
        {"version 0", [](Bytes& b) { poke(b, versionAt, std::uint32_t{0}); }},
        {"version 3", [](Bytes& b) { poke(b, versionAt, std::uint32_t{3}); }},
        {"style 4", [](Bytes& b) { poke(b, 8, std::uint32_t{4}); }},
        {"style -1", [](Bytes& b) { poke(b, 8, std::uint32_t{0xFFFFFFFF}); }},
        {"bar count 3", [](Bytes& b) { poke(b, 12, std::uint32_t{3}); }},
        {"tempo 39", [](Bytes& b) { poke(b, 16, 39.0); }},
        {"tempo NaN", [](Bytes& b) { poke(b, 16, std::nan("")); }},
        {"seed 0", [](Bytes& b) { poke(b, 24, std::uint32_t{0}); }},
        {"dial locks 4096", [](Bytes& b) { poke(b, 28, std::uint32_t{4096}); }},
        {"bar locks 65536", [](Bytes& b) { poke(b, 32, std::uint32_t{65536}); }},
        {"host sync 2", [](Bytes& b) { poke(b, 36, std::uint32_t{2}); }},
        {"dial 1.5", [](Bytes& b) { poke(b, 40 + 4 * 3, 1.5f); }},
        {"bar seed 1000000", [](Bytes& b) { poke(b, barSeedsAt + 4 * 15, std::uint32_t{1000000}); }},
        {"order 0 0 1 2",
         [](Bytes& b) {
             // 0 appears twice, so this is not a permutation of the sections.
             const unsigned char order[] = {0, 0, 1, 2};
             std::memcpy(b.data() + orderAt, order, 4);
         }},
        {"order 4 0 1 2",
         [](Bytes& b) {
             const unsigned char order[] = {4, 0, 1, 2};
             std::memcpy(b.data() + orderAt, order, 4);
         }},
        {"Dry/Wet 1.5", [](Bytes& b) { poke(b, mixAt, 1.5); }},
        {"Output -0.1", [](Bytes& b) { poke(b, outputAt, -0.1); }},
        {"Host Play NaN", [](Bytes& b) { poke(b, hostPlayAt, std::nan("")); }},
        {"Bypass 2", [](Bytes& b) { poke(b, bypassAt, 2.0); }},
        {"a 1025-byte name",
         [](Bytes& b) {
             poke(b, nameLengthAt, std::uint32_t{1025});
             // Adds the 1015 bytes that the new length promises, so the stream stays consistent
             // and only the name limit is broken.
             b.insert(b.begin() + nameAt, 1025 - 10, 'n');
         }},
        {"truncated 2", [](Bytes& b) { poke(b, nameAt + 10, std::uint32_t{2}); }},
        {"63 frames",
         [](Bytes& b) {
             poke(b, nameAt + 14, std::uint32_t{63});
             // Cuts the data to 63 frames to match the count; otherwise the leftover bytes would
             // blur what is being tested.
             b.resize(b.size() - 8 * (sourceFrames - 63));
         }},
        {"1440001 frames", [](Bytes& b) { poke(b, nameAt + 14, std::uint32_t{1440001}); }},
        {"a NaN sample", [=](Bytes& b) { poke(b, framesAt + 8 * 777 + 4, nan); }},
        {"an infinite sample", [=](Bytes& b) { poke(b, framesAt, std::numeric_limits<float>::infinity()); }},
        {"a silent sample", [=](Bytes& b) { std::fill(b.begin() + framesAt, b.end(), 0); }},
        {"an empty stream", [](Bytes& b) { b.clear(); }},
        {"ends inside the magic", [](Bytes& b) { b.resize(3); }},
        {"ends inside the dials", [](Bytes& b) { b.resize(60); }},
        {"ends before the name", [](Bytes& b) { b.resize(nameAt); }},
        {"ends inside the frames", [](Bytes& b) { b.resize(b.size() - 8 * 300); }},
        {"ends one byte early", [](Bytes& b) { b.pop_back(); }},
    };

    tl::Engine target;
    // Values away from the defaults, so that a failed load which resets the engine would also be
    // noticed.
    tl::setDialValue(target, 0, 0.3f, true);
    quieten(target);
    target.preview.store(1);
    target.mix.store(0.6);
    // Taken once and used for every case, because the same engine goes through them all: any trace
    // left by one refusal also fails the later comparisons.
    const Image before = imageOf(target);
    for (const auto& c : cases) {
        Bytes bytes = stream;
        c.damage(bytes);
        EXPECT_FALSE(load(target, bytes)) << c.name;
        expectUnchanged(imageOf(target), before, c.name);
    }

    for (auto fault :
         {MemoryStream::Fault::failCall, MemoryStream::Fault::reportZero, MemoryStream::Fault::reportMore}) {
        // The faults fall in the magic, among the bar seeds, and 500 frames into the audio. By the
        // last one all settings have been read, so nothing may be applied before the whole stream
        // has arrived.
        for (std::size_t at : {std::size_t{0}, std::size_t{100}, framesAt + 4000}) {
            MemoryStream broken(stream);
            broken.fault = fault;
            broken.faultAt = at;
            const std::string name =
                "read fault " + std::to_string(static_cast<int>(fault)) + " at " + std::to_string(at);
            EXPECT_FALSE(tl::loadState(target, broken)) << name;
            expectUnchanged(imageOf(target), before, name);
        }
    }
    // The undamaged stream still loads into the same engine afterwards.
    EXPECT_TRUE(load(target, stream));
}

}  // namespace
