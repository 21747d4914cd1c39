/*
 * Each test changes an engine's settings, source or host tempo, lets its background worker catch
 * up, and checks the loop that gets published. Edits go in under engine.lock or through the
 * engine's own calls, and a changed requestedGeneration marks a new render to make. The results
 * are read back through viewSnapshot, and some are compared frame by frame with a texture that
 * renderTexture makes directly. The last test leaves the worker aside and publishes hand-made
 * loops, to follow how long a loop stays alive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "engine/render_steps.h"
#include "engine/renderer.h"
#include "engine/worker_pool.h"
#include "runtime_support.h"
#include "texture_settings.h"

namespace {

using namespace std::chrono_literals;
using testing_runtime::HeldBars;
using testing_runtime::makeLoop;
using testing_runtime::publish;
using testing_runtime::quieten;
using testing_runtime::sameFrames;
using testing_runtime::sameSettings;
using testing_runtime::waitForRender;
using Clock = std::chrono::steady_clock;

// Installs a texture without an undo step, as a test shortcut.
void install(tl::Engine& engine, const tl::Settings& settings) {
    const std::lock_guard guard(engine.lock);
    // A failing ASSERT returns from this helper only, so the calling test runs on. The final false
    // is what lets the HostTempo tests expect that no undo is available.
    ASSERT_TRUE(tl::commitEdit(engine, {settings, engine.source}, false));
}

// One bar keeps the render short. syncToHost keeps its default, which the HostTempo tests need to
// be on.
tl::Settings shortTexture(double tempo) {
    tl::Settings s;
    s.barCount = 1;
    s.tempo = tempo;
    return s;
}

// The condition runs on the calling thread about every 2 ms, so it may take the engine's lock
// itself. With a zero timeout it is not tried at all and the result is false.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20000ms) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

TEST(Worker, AnEngineRenderedByItsCallerOnlyTakesEdits) {
    tl::Engine engine(tl::Engine::Flavour::plugIn, tl::Engine::Rendering::byCaller);
    EXPECT_TRUE(tl::poolHasHelpers() || tl::poolHelperLimit() == 0) << "it keeps the helpers available";
    install(engine, shortTexture(150.0));
    // The edit shows in the settings at once, but no worker takes up its render: it stays pending,
    // with no loop and generation 0 as the last one rendered.
    const tl::ViewSnapshot view = tl::viewSnapshot(engine);
    EXPECT_EQ(view.settings.tempo, 150.0);
    EXPECT_TRUE(view.rendering);
    EXPECT_FALSE(view.loop);
    EXPECT_EQ(engine.renderedGeneration, 0u);
    engine.shutdown();  // still allowed, and a no-op
}

TEST(Worker, ANewEngineRendersTheDefaultTexture) {
    for (auto flavour : {tl::Engine::Flavour::plugIn, tl::Engine::Flavour::standalone}) {
        tl::Engine engine(flavour);
        ASSERT_TRUE(waitForRender(engine));
        const tl::ViewSnapshot view = tl::viewSnapshot(engine);
        EXPECT_FALSE(view.failed);
        EXPECT_FALSE(view.undoAvailable);
        ASSERT_TRUE(view.loop);
        EXPECT_EQ(view.loop->generation, 1u);
        EXPECT_EQ(engine.renderedGeneration, 1u);
        EXPECT_EQ(view.source, tl::builtInSource());
        EXPECT_EQ(view.loop->source, tl::builtInSource());

        // The two flavours start with the same settings except for syncToHost, which is 1 in the
        // plug-in and 0 in the standalone.
        tl::Settings defaults;
        defaults.syncToHost = flavour == tl::Engine::Flavour::plugIn ? 1 : 0;
        EXPECT_TRUE(sameSettings(view.settings, defaults));
        EXPECT_TRUE(sameSettings(view.loop->settings, defaults));
        // Frames are compared with a second render made on this thread, so rendering has to give
        // the same result on each run.
        EXPECT_TRUE(
            sameFrames(view.loop->frames, tl::renderTexture(defaults, tl::builtInSource(), 1)->frames));
        // The slot holds the plain pointer to the very loop that the view shares, not to a copy.
        EXPECT_EQ(engine.loopSlot.load(), view.loop.get());
    }
}

TEST(Worker, ABurstOfEditsEndsWithTheLoopOfTheLastEdit) {
    tl::Engine engine;
    install(engine, shortTexture(280.0));
    std::map<std::uint64_t, tl::Settings> edits;  // generation -> the settings it stands for
    std::atomic<bool> done{false};
    // Holding references keeps the seen loops alive, so a new loop can't reuse the address of an
    // old one and be mistaken for it.
    std::vector<tl::LoopRef> seen;
    // This and the list above are plain data written by the editor thread; the test reads them
    // only after join.
    bool failureShown = false;
    std::thread editor([&] {
        while (!done.load()) {
            const tl::ViewSnapshot view = tl::viewSnapshot(engine);
            failureShown = failureShown || view.failed;
            const tl::LoopRef& loop = view.loop;
            if (loop && (seen.empty() || seen.back() != loop)) seen.push_back(loop);
            std::this_thread::sleep_for(1ms);
        }
    });
    for (int edit = 0; edit < 40; ++edit) {
        // The edits go round dials 0 to 11 with rising values: edit 39 sets dial 3 to 0.78.
        tl::setDialValue(engine, edit % 12, 0.02f * static_cast<float>(edit), edit % 3 == 0);
        {
            // Generation and settings are read under one lock, so they belong together.
            const std::lock_guard guard(engine.lock);
            edits[engine.requestedGeneration.load()] = engine.settings;
        }
        if (edit % 8 == 0) std::this_thread::sleep_for(3ms);  // lets some renders finish
    }
    ASSERT_TRUE(waitForRender(engine));
    done.store(true);
    editor.join();

    const tl::ViewSnapshot view = tl::viewSnapshot(engine);
    ASSERT_TRUE(view.loop);
    EXPECT_EQ(view.loop->generation, engine.requestedGeneration.load());
    EXPECT_TRUE(sameSettings(view.loop->settings, view.settings));
    EXPECT_TRUE(sameFrames(view.loop->frames, tl::renderTexture(view.settings, view.source, 1)->frames));
    // Every loop the editor ever saw was rendered from the settings of its own generation.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i]->generation, seen[i - 1]->generation);
    for (const tl::LoopRef& loop : seen) {
        if (loop->generation < edits.begin()->first) continue;  // the default or the installed texture
        // Checked before the lookup, since operator[] would quietly add default settings for an
        // unknown generation.
        ASSERT_TRUE(edits.count(loop->generation)) << loop->generation;
        EXPECT_TRUE(sameSettings(loop->settings, edits[loop->generation])) << loop->generation;
    }
    // Fewer loops than the 40 edits shows that renders overtaken by later edits were dropped.
    EXPECT_LT(seen.size(), 40u);
    // An abandoned render is neither published nor counted as a failed one.
    EXPECT_FALSE(failureShown);
}

class HostTempo : public ::testing::Test {
  protected:
    // A constructor can't use ASSERT macros, which return a value-less result, so a render that
    // never ends is reported with EXPECT.
    HostTempo() {
        install(engine, shortTexture(120.0));
        EXPECT_TRUE(waitForRender(engine));
    }

    // The tempo reaches the engine as it does in a host, with an audio block. The block only notes
    // it in hostTempo; the worker moves it into the settings later, so tests have to wait for
    // that.
    void hostReports(double tempo) {
        float left[8], right[8];
        tl::renderBlock(engine, left, right, 8, {true, false, 0.0, tempo}, nullptr, 0);
    }
    double tempo() const { return tl::viewSnapshot(engine).settings.tempo; }
    // Longer than two polls of the worker.
    static void waitTwoPolls() { std::this_thread::sleep_for(300ms); }

    tl::Engine engine;
};

TEST_F(HostTempo, DifferencesBelowAHundredthAreIgnored) {
    const std::uint64_t generation = engine.requestedGeneration.load();
    // Rounded to hundredths, 120.004 is 120.00, the tempo already set, while 120.006 further down
    // becomes 120.01.
    hostReports(120.004);
    EXPECT_EQ(engine.hostTempo.load(), 120.0);
    waitTwoPolls();
    EXPECT_EQ(engine.requestedGeneration.load(), generation);

    hostReports(120.006);
    EXPECT_EQ(engine.hostTempo.load(), 120.01);
    ASSERT_TRUE(waitFor([&] { return tempo() == 120.01; }));
    // One change of tempo asks for exactly one render, however often the worker polls.
    EXPECT_EQ(engine.requestedGeneration.load(), generation + 1);
    ASSERT_TRUE(waitForRender(engine));
    EXPECT_EQ(tl::viewSnapshot(engine).loop->settings.tempo, 120.01);
    // The host's tempo is not an undoable edit.
    EXPECT_FALSE(tl::viewSnapshot(engine).undoAvailable);
}

TEST_F(HostTempo, ATempoWithinHalfAHundredthIsTheSame) {
    // A stored state may hold a tempo that is not a whole hundredth.
    install(engine, shortTexture(120.003));
    ASSERT_TRUE(waitForRender(engine));
    const std::uint64_t generation = engine.requestedGeneration.load();
    // 120.0 is 0.003 away from the stored 120.003, under the limit of 0.005, so the stored value
    // stays unrounded. 120.01 is 0.007 away and replaces it.
    hostReports(120.0);
    waitTwoPolls();
    EXPECT_EQ(tempo(), 120.003);
    EXPECT_EQ(engine.requestedGeneration.load(), generation);
    hostReports(120.01);
    EXPECT_TRUE(waitFor([&] { return tempo() == 120.01; }));
}

TEST_F(HostTempo, IsFollowedOnlyWithSyncOn) {
    std::uint32_t randomState = 1;
    tl::runCommand(engine, tl::command::hostSync, randomState, tl::viewSnapshot(engine).settings);
    ASSERT_EQ(tl::viewSnapshot(engine).settings.syncToHost, 0);
    ASSERT_TRUE(waitForRender(engine));
    const std::uint64_t generation = engine.requestedGeneration.load();
    hostReports(150.0);
    waitTwoPolls();
    EXPECT_EQ(tempo(), 120.0);
    EXPECT_EQ(engine.requestedGeneration.load(), generation);

    // No new block is sent here: the 150.0 reported while sync was off is still held in hostTempo
    // and is applied once sync is on again.
    tl::runCommand(engine, tl::command::hostSync, randomState, tl::viewSnapshot(engine).settings);
    EXPECT_TRUE(waitFor([&] { return tempo() == 150.0; }));
}

TEST(Worker, RenderFailuresKeepThePreviousLoop) {
    tl::Engine engine;
    ASSERT_TRUE(waitForRender(engine));
    const tl::LoopRef before = tl::viewSnapshot(engine).loop;
    // Only a source that skipped analysis can be shorter than the bar count.
    auto tiny = std::make_shared<tl::Source>();
    // Eight frames can't give 16 bars a frame each, so this render fails; with one bar the same
    // source is long enough.
    tiny->frames.assign(8, {0.5f, 0.5f});
    tl::Settings sixteen;
    sixteen.barCount = 16;
    {
        const std::lock_guard guard(engine.lock);
        ASSERT_TRUE(tl::commitEdit(engine, {sixteen, tiny}, true));
    }
    ASSERT_TRUE(waitForRender(engine));
    tl::ViewSnapshot view = tl::viewSnapshot(engine);
    EXPECT_TRUE(view.failed);
    EXPECT_EQ(view.loop, before);
    // The failed generation counts as dealt with, although no loop came of it.
    EXPECT_EQ(engine.renderedGeneration, engine.requestedGeneration.load());

    // The next change clears the failure; this one fails again.
    {
        const std::lock_guard guard(engine.lock);
        ASSERT_TRUE(tl::commitEdit(engine, {sixteen, tiny}, true));
        // Read under the same lock as the commit, before the worker can fail again and set the
        // flag anew.
        EXPECT_FALSE(engine.renderFailed);
    }
    ASSERT_TRUE(waitForRender(engine));
    EXPECT_TRUE(tl::viewSnapshot(engine).failed);
    std::uint32_t randomState = 5;
    tl::runCommand(engine, tl::command::firstLength, randomState, view.settings);  // one bar fits
    ASSERT_TRUE(waitForRender(engine));
    view = tl::viewSnapshot(engine);
    EXPECT_FALSE(view.failed);
    EXPECT_NE(view.loop, before);
    EXPECT_EQ(view.loop->settings.barCount, 1);
}

TEST(Worker, DestructionAbandonsTheHeaviestRender) {
    auto engine = std::make_unique<tl::Engine>();
    ASSERT_TRUE(waitForRender(*engine));
    // Watching starts before the edit, so the first bar of the heavy render can't slip past.
    HeldBars::watchNext(*engine);
    install(*engine, testing_textures::heaviest());
    // The worker is inside the render, at its first bar; destruction begins there.
    ASSERT_TRUE(waitFor([] { return HeldBars::arrived.load() > 0; }));
    engine->shutdown();
    HeldBars::stopWatching();
    EXPECT_EQ(HeldBars::rendered.load(), 0) << "no bar is rendered once destruction has begun";
    // The abandoned render published nothing: the default texture of generation 1 is still the
    // loop.
    EXPECT_EQ(tl::viewSnapshot(*engine).loop->generation, 1u);
    EXPECT_EQ(engine->renderedGeneration, 1u);
    engine.reset();
}

TEST(Worker, APlayedLoopOutlivesItsReplacement) {
    tl::Engine engine;
    quieten(engine);
    auto first = makeLoop(std::vector<tl::StereoFrame>(100), 10);
    // Taken before the move below, a weak pointer tells when the loop is freed without keeping it
    // alive.
    const std::weak_ptr<const tl::Loop> watch = first;
    publish(engine, std::move(first));
    // The audio side is in the middle of a block that plays the first loop.
    engine.inUseSlot.store(engine.loopSlot.load());

    auto second = makeLoop(std::vector<tl::StereoFrame>(100), 11);
    const std::weak_ptr<const tl::Loop> watchSecond = second;
    publish(engine, std::move(second));
    publish(engine, makeLoop(std::vector<tl::StereoFrame>(100), 12));
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(watchSecond.expired());  // never in use, so released at once

    // The block ends; the next publication lets the first loop go.
    engine.inUseSlot.store(nullptr);
    // Clearing the slot frees nothing by itself; replaced loops are let go during a publication.
    publish(engine, makeLoop(std::vector<tl::StereoFrame>(100), 13));
    EXPECT_TRUE(watch.expired());

    // renderBlock names its loop only while the block runs.
    engine.preview.store(1);
    float left[64], right[64];
    tl::renderBlock(engine, left, right, 64, {}, nullptr, 0);
    EXPECT_EQ(engine.inUseSlot.load(), nullptr);
    // Shows that the block really took up loop 13, so the empty slot above is not that of a block
    // that played nothing.
    EXPECT_EQ(engine.playback.playedGeneration, 13u);
}

}  // namespace
