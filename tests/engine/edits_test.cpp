/*
 * Checks what edits do to an engine's settings, undo history and requested render generation. The
 * fixture tests start from a fresh engine, push commands, dial moves or typed values through the
 * edit calls, and compare the resulting snapshot with saved or separately built settings. The dial
 * shuffle and the command table are tested directly on plain settings, without an engine. The
 * fixture's random state carries over from one command to the next, so the order of commands in a
 * test decides which values are drawn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/patterns.h"
#include "runtime_support.h"

namespace {

using testing_runtime::sameSettings;
using tl::Settings;

Settings current(const tl::Engine& engine) {
    return tl::viewSnapshot(engine).settings;
}

std::size_t historySize(const tl::Engine& engine) {
    // The history is read straight from the engine rather than through a snapshot, so the lock has
    // to be held.
    const std::lock_guard guard(engine.lock);
    return engine.history.size();
}

std::uint32_t nextDraw(std::uint32_t state) {
    // Predicts a command's draw: the state moves on by GOLDEN, is mixed, and is reduced to 1 to
    // 999999, so 0 is never drawn as a seed.
    return tl::mix32(state + tl::GOLDEN) % 999999u + 1u;
}

class Edits : public ::testing::Test {
  protected:
    void command(std::int32_t id) { tl::runCommand(engine, id, randomState, current(engine)); }

    tl::Engine engine;
    std::uint32_t randomState = 0x1234567u;
};

TEST_F(Edits, HistoryKeepsTheNewest32Steps) {
    // Passing true starts a new drag and adds a step, so 33 drags overflow the history by one and
    // the step holding the defaults drops out.
    for (int drag = 0; drag < 33; ++drag)
        tl::setDialValue(engine, 0, 0.01f * static_cast<float>(drag + 1), true);
    EXPECT_EQ(historySize(engine), 32u);
    // Further moves of the last drag add nothing.
    tl::setDialValue(engine, 0, 0.5f, false);
    EXPECT_EQ(historySize(engine), 32u);

    for (int step = 0; step < 32; ++step) EXPECT_TRUE(tl::undo(engine)) << step;
    EXPECT_FALSE(tl::undo(engine));
    // The oldest reachable state is the one after the first drag, not the defaults.
    EXPECT_EQ(current(engine).dials[0], 0.01f);
    EXPECT_FALSE(tl::viewSnapshot(engine).undoAvailable);
}

TEST_F(Edits, ANewSampleEmptiesTheHistory) {
    command(tl::command::vortel);
    tl::setDialValue(engine, 2, 0.3f, true);
    ASSERT_EQ(historySize(engine), 2u);
    const auto sample = testing_runtime::clickSource(9000, "loaded.wav");
    Settings locked = current(engine);
    command(tl::command::firstBarHeader + 1);  // lock bar 1
    tl::replaceSource(engine, sample);

    const auto view = tl::viewSnapshot(engine);
    EXPECT_EQ(view.source, sample);
    EXPECT_FALSE(view.undoAvailable);
    EXPECT_FALSE(tl::undo(engine));
    EXPECT_EQ(view.settings.barLocks, 0u);
    EXPECT_EQ(view.settings.orderCount, 0);
    EXPECT_EQ(view.settings.mapped, 1);
    EXPECT_EQ(view.settings.barSeeds, (std::array<std::uint32_t, 16>{}));
    EXPECT_EQ(view.settings.seed, locked.seed);
    EXPECT_EQ(view.settings.dials, locked.dials);

    // Returning to the built-in sample is a change of source too.
    command(tl::command::builtInSample);
    EXPECT_EQ(tl::viewSnapshot(engine).source, tl::builtInSource());
    EXPECT_EQ(historySize(engine), 0u);
}

// Choosing the built-in sample when it is already the source keeps the history: the dial move, the
// bar lock and this command make three steps. It still clears the bar locks, and undo brings them
// back.
TEST_F(Edits, TheBuiltInSampleWhileInUseIsAnUndoStep) {
    tl::setDialValue(engine, 2, 0.3f, true);
    command(tl::command::firstBarHeader + 2);
    ASSERT_NE(current(engine).barLocks, 0u);
    command(tl::command::builtInSample);
    EXPECT_EQ(historySize(engine), 3u);
    EXPECT_EQ(current(engine).barLocks, 0u);
    EXPECT_TRUE(tl::undo(engine));
    EXPECT_EQ(current(engine).barLocks, 1u << 2);
}

TEST(ShuffleDials, PitchStaysOrJumpsAnOctave) {
    int untransposed = 0;
    const int presses = 20000;
    for (int press = 0; press < presses; ++press) {
        Settings s;
        tl::shuffleDials(s, tl::mix32(static_cast<std::uint32_t>(press)));
        const float pitch = s.dials[static_cast<std::size_t>(tl::Dial::Pitch)];
        ASSERT_TRUE(pitch == 0.5f || pitch == 0.0f || pitch == 1.0f) << pitch;
        untransposed += pitch == 0.5f;
        for (int d = 0; d < tl::dialCount; ++d) {
            const float v = s.dials[static_cast<std::size_t>(d)];
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f);
            if (d != 3) {
                ASSERT_LE(std::fabs(v - tl::styleDefaults[0][static_cast<std::size_t>(d)]), 0.26f + 1e-6f);
            }
        }
    }
    // The seeds are fixed, so the share is the same on each run. With 20000 presses the standard
    // error is about 0.0032, which makes the tolerance nearly five times as wide.
    EXPECT_NEAR(static_cast<double>(untransposed) / presses, 0.72, 0.015);
}

TEST(ShuffleDials, LockedDialsKeepTheirValuesAndTheirDraws) {
    Settings free;
    free.style = 3;
    tl::shuffleDials(free, 777u);
    Settings locked;
    locked.style = 3;
    locked.dialLocks = 1u << 0;
    locked.dials[0] = 0.123f;
    tl::shuffleDials(locked, 777u);
    EXPECT_EQ(locked.dials[0], 0.123f);
    // Dial 1 takes the draw dial 0 would have had, because a locked dial does not advance the state.
    const auto& defaults = tl::styleDefaults[3];
    EXPECT_FLOAT_EQ(locked.dials[1] - defaults[1], free.dials[0] - defaults[0]);
    EXPECT_NE(locked.dials[1], free.dials[1]);

    Settings none;
    // 4095 has bits 0 to 11 set, one for each dial, so the shuffle has nothing left to change.
    none.dialLocks = 4095;
    const Settings before = none;
    tl::shuffleDials(none, 5u);
    EXPECT_TRUE(sameSettings(none, before));
}

TEST_F(Edits, ShufflingLockedDialsStillRecordsAStep) {
    for (int d = 0; d < tl::dialCount; ++d) command(tl::command::firstDialLock + d);
    const Settings before = current(engine);
    const std::uint64_t generation = engine.requestedGeneration.load();
    const std::size_t steps = historySize(engine);
    command(tl::command::shuffleDials);
    EXPECT_TRUE(sameSettings(current(engine), before));
    EXPECT_EQ(historySize(engine), steps + 1);
    EXPECT_EQ(engine.requestedGeneration.load(), generation + 1);
}

TEST_F(Edits, ALockedDialStillResetsByDoubleClick) {
    tl::setDialValue(engine, 5, 0.1f, true);
    command(tl::command::firstDialLock + 5);
    ASSERT_EQ(current(engine).dialLocks, 1u << 5);
    // Style changes and Reset leave the locked dial alone...
    command(tl::command::firstStyle + 1);
    EXPECT_EQ(current(engine).dials[5], 0.1f);
    EXPECT_EQ(current(engine).dials[4], tl::styleDefaults[1][4]);
    command(tl::command::resetDials);
    EXPECT_EQ(current(engine).dials[5], 0.1f);
    // ...a double-click does not, and a drag by hand moves it too.
    command(tl::command::firstDialReset + 5);
    EXPECT_EQ(current(engine).dials[5], tl::styleDefaults[1][5]);
    tl::setDialValue(engine, 5, 0.9f, true);
    EXPECT_EQ(current(engine).dials[5], 0.9f);
}

TEST_F(Edits, TypedValues) {
    ASSERT_EQ(current(engine).syncToHost, 1);
    tl::setTextValue(engine, tl::TextField::tempo, 120.456);
    // 120.456 becomes 12045.6, then 12046, then about 120.46. Multiplying by 0.01 need not give
    // the double nearest 120.46, so the exact check repeats the same arithmetic and the literal
    // gets a tolerance.
    EXPECT_EQ(current(engine).tempo, std::round(120.456 * 100.0) * 0.01);
    EXPECT_NEAR(current(engine).tempo, 120.46, 1e-9);
    EXPECT_EQ(current(engine).syncToHost, 0);

    const std::size_t steps = historySize(engine);
    const Settings before = current(engine);
    // A rejected value must leave no trace: neither a changed setting nor an undo step that would
    // restore the same settings.
    for (double bad : {39.99, 300.01, std::nan("")}) tl::setTextValue(engine, tl::TextField::tempo, bad);
    for (double bad : {0.0, 1000000.0, 12.5, -3.0}) tl::setTextValue(engine, tl::TextField::seed, bad);
    EXPECT_TRUE(sameSettings(current(engine), before));
    EXPECT_EQ(historySize(engine), steps);

    tl::setTextValue(engine, tl::TextField::seed, 4242.0);
    // The expected record goes through setSeed because a new seed can change more than the seed
    // field, such as mapped.
    Settings expected = before;
    tl::setSeed(expected, 4242u);
    EXPECT_TRUE(sameSettings(current(engine), expected));
}

TEST_F(Edits, DrawnValuesNeverRepeatTheEditorsSeed) {
    const std::uint32_t start = 99u;
    Settings editorCopy = current(engine);
    editorCopy.seed = nextDraw(start);  // the first draw would equal the seed shown
    randomState = start;
    tl::runCommand(engine, tl::command::firstBarBody + 0, randomState, editorCopy);
    // The first draw is thrown away because it equals the editor's seed, so the state moves twice
    // and the bar gets the second draw.
    EXPECT_EQ(randomState, start + 2u * tl::GOLDEN);
    EXPECT_EQ(current(engine).barSeeds[0], nextDraw(start + tl::GOLDEN));
    EXPECT_NE(current(engine).barSeeds[0], editorCopy.seed);

    // Every command draws, also one that ignores the value.
    tl::runCommand(engine, 7, randomState, current(engine));
    EXPECT_EQ(randomState, start + 3u * tl::GOLDEN);
}

TEST_F(Edits, UndoAfterVortelRestoresTheWholeRecord) {
    command(tl::command::firstBarHeader + 0);
    command(tl::command::firstBarBody + 2);
    const Settings before = current(engine);
    command(tl::command::vortel);
    const Settings after = current(engine);
    EXPECT_NE(after.seed, before.seed);
    EXPECT_EQ(tl::sectionOrder(after)[0], tl::sectionOrder(before)[0]);  // bar 0 is locked
    EXPECT_EQ(after.barSeeds[2], 0u);
    ASSERT_TRUE(tl::undo(engine));
    EXPECT_TRUE(sameSettings(current(engine), before));
}

TEST(ApplyCommand, Table) {
    Settings base;
    // The base offers locked and free items side by side: bar 1 is locked with seed 321 and dial 3
    // at 0.9, while bars 0 and 3 and dial 0 are free.
    base.barCount = 4;
    base.seed = 5000;
    base.barLocks = 1u << 1;
    base.barSeeds[1] = 321;
    base.dialLocks = 1u << 3;
    base.dials[3] = 0.9f;
    base.dials[0] = 0.2f;
    base.style = 2;
    // The ids are written as numbers, so the table also pins their values. Within a group the
    // offset selects the bar or dial: 63 is dial 3's lock, 71 dial 11's, 80 varies bar 0 and 103
    // locks bar 3. Each expect function edits a copy of base, so a field it leaves alone must stay
    // unchanged.
    const struct {
        const char* name;
        std::int32_t id;
        void (*expect)(Settings&);
    } cases[] = {
        {"host sync toggles", 4, [](Settings& s) { s.syncToHost = 0; }},
        {"reset keeps locked dials", 10,
         [](Settings& s) {
             s.dials = tl::styleDefaults[2];
             s.dials[3] = 0.9f;
         }},
        {"style button loads defaults", 20,
         [](Settings& s) {
             s.style = 0;
             s.dials = tl::styleDefaults[0];
             s.dials[3] = 0.9f;
         }},
        {"the same length changes nothing", 32, [](Settings&) {}},
        {"a new length resplits", 33,
         [](Settings& s) {
             s.barCount = 8;
             s.barLocks = 0;
             s.barSeeds = {};
         }},
        {"double-click resets a dial", 40, [](Settings& s) { s.dials[0] = tl::styleDefaults[2][0]; }},
        {"double-click resets a locked dial", 43, [](Settings& s) { s.dials[3] = tl::styleDefaults[2][3]; }},
        {"dial lock flips", 63, [](Settings& s) { s.dialLocks = 0; }},
        {"dial lock 11", 71, [](Settings& s) { s.dialLocks |= 1u << 11; }},
        {"varying a free bar", 80, [](Settings& s) { s.barSeeds[0] = 777; }},
        {"varying a locked bar does nothing", 81, [](Settings&) {}},
        {"bars beyond the count are ignored", 84, [](Settings&) {}},
        {"locking copies the seed", 103,
         [](Settings& s) {
             // The bar had no seed of its own, so it takes base.seed, 5000. Bar 1, which is locked
             // already, has 321 and keeps it when unlocked.
             s.barLocks |= 1u << 3;
             s.barSeeds[3] = 5000;
         }},
        {"unlocking keeps the bar seed", 101, [](Settings& s) { s.barLocks = 0; }},
        {"headers beyond the count are ignored", 104, [](Settings&) {}},
        {"unknown ids are ignored", 72, [](Settings&) {}},
        {"unknown ids are ignored", -1, [](Settings&) {}},
    };
    for (const auto& c : cases) {
        // Every case gets a fresh texture, so no case depends on an earlier one; 777 is the drawn
        // value, which shows up only where a free bar is varied.
        tl::Texture texture{base, tl::builtInSource()};
        tl::applyCommand(texture, c.id, 777);
        Settings expected = base;
        c.expect(expected);
        EXPECT_TRUE(sameSettings(texture.settings, expected)) << c.name;
    }
}

TEST_F(Edits, AnUnknownIdStillCommits) {
    const std::uint64_t generation = engine.requestedGeneration.load();
    command(72);
    EXPECT_EQ(historySize(engine), 1u);
    EXPECT_EQ(engine.requestedGeneration.load(), generation + 1);
}

TEST_F(Edits, AnInvalidCandidateIsDropped) {
    const Settings before = current(engine);
    const std::uint64_t generation = engine.requestedGeneration.load();
    // 1.5 is above a dial's range of 0 to 1, and 12 is one past the last dial index.
    tl::setDialValue(engine, 1, 1.5f, true);
    tl::setDialValue(engine, 12, 0.5f, true);
    {
        // commitEdit is called directly, so the caller holds the lock. A missing source and a bar
        // count of 3 each make the candidate invalid.
        const std::lock_guard guard(engine.lock);
        EXPECT_FALSE(tl::commitEdit(engine, {before, nullptr}, true));
        Settings broken = before;
        broken.barCount = 3;
        EXPECT_FALSE(tl::commitEdit(engine, {broken, engine.source}, true));
    }
    EXPECT_TRUE(sameSettings(current(engine), before));
    EXPECT_EQ(engine.requestedGeneration.load(), generation);
    EXPECT_EQ(historySize(engine), 0u);
}

TEST_F(Edits, LegacyTexturesBecomeMappedByANewSeed) {
    {
        const std::lock_guard guard(engine.lock);
        Settings legacy = engine.settings;
        legacy.mapped = 0;
        ASSERT_TRUE(tl::commitEdit(engine, {legacy, engine.source}, false));
    }
    // Varying one bar leaves the legacy flag alone; a new seed for the whole texture sets it to 1.
    command(tl::command::firstBarBody + 1);
    EXPECT_EQ(current(engine).mapped, 0);
    tl::setTextValue(engine, tl::TextField::seed, 17.0);
    EXPECT_EQ(current(engine).mapped, 1);
}

}  // namespace
