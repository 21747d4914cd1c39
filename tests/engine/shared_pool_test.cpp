// The process-wide worker pool: its pieces, its threads' lifetime, and engines that share it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/renderer.h"
#include "engine/worker_pool.h"
#include "runtime_support.h"
#include "texture_settings.h"

namespace {

using namespace std::chrono_literals;
using testing_runtime::HeldBars;
using testing_runtime::sameFrames;
using testing_runtime::waitForRender;
using testing_textures::heaviest;

// Reads the current limit, not the hardware, so the answer changes after setPoolHelperLimit. Tests
// that can only pass with a second thread use it to skip or to drop a check.
bool hasHelpers() {
    return tl::poolHelperLimit() > 0;
}

// One less than the hardware threads, because the calling thread works too: 8 give 7 helpers.
// hardware_concurrency may return 0 when it can't tell, and the clamp turns the resulting -1 into
// 0.
int expectedHelpers() {
    return std::max(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0);
}

// A callable for runInParallel that records how often each index ran and on which threads. Atomics
// can't be moved, so the vector gets its final size in the constructor and must not grow.
struct Tally {
    std::vector<std::atomic<int>> runs;
    std::mutex lock;
    std::set<std::thread::id> threads;
    // Set before the run to make pieces last long enough for other threads to take some; zero
    // skips the sleep.
    std::chrono::microseconds pause{0};

    explicit Tally(int pieces) : runs(static_cast<std::size_t>(pieces)) {}

    // Runs on several threads at once. The index must lie below the count given to the
    // constructor. The sleep comes before the lock, otherwise the pieces would wait for one
    // another and run in turn.
    void operator()(int index) {
        runs[static_cast<std::size_t>(index)].fetch_add(1);
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
        const std::lock_guard guard(lock);
        threads.insert(std::this_thread::get_id());
    }
    // A skipped piece leaves 0 and a repeated one 2, and either fails. Call it once runInParallel
    // has returned.
    bool eachOnce() const {
        return std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& r) { return r.load() == 1; });
    }
};

TEST(WorkerPool, WithoutALeaseTheCallerRunsEveryPiece) {
    // The pool is shared by the whole process, so this holds only if no earlier test left a lease
    // or an engine behind.
    ASSERT_EQ(tl::poolThreadCount(), 0);
    EXPECT_FALSE(tl::poolHasHelpers());
    Tally tally(50);
    tally.pause = 100us;
    tl::runInParallel(50, tally);
    EXPECT_TRUE(tally.eachOnce());
    EXPECT_EQ(tally.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(tl::poolThreadCount(), 0);
}

TEST(WorkerPool, ThreadsStartOnFirstUseAndStopWithTheLastLease) {
    EXPECT_EQ(tl::poolHelperLimit(), expectedHelpers());
    {
        // Held by pointer so that the two leases can be given up at chosen moments.
        auto first = std::make_unique<tl::PoolLease>();
        EXPECT_EQ(tl::poolThreadCount(), 0);  // nothing has asked for help yet
        Tally tally(64);
        tally.pause = 1ms;
        tl::runInParallel(64, tally);
        EXPECT_TRUE(tally.eachOnce());
        EXPECT_EQ(tl::poolThreadCount(), expectedHelpers());
        if (hasHelpers()) {
            EXPECT_GT(tally.threads.size(), 1u);
        }
        // The extra one is the caller, which runs pieces beside the helpers.
        EXPECT_LE(tally.threads.size(), static_cast<std::size_t>(expectedHelpers()) + 1);

        auto second = std::make_unique<tl::PoolLease>();
        // The first lease made is the first to go: the threads must stay for the second, whichever
        // lease started them.
        first.reset();
        EXPECT_EQ(tl::poolThreadCount(), expectedHelpers());
        second.reset();
        EXPECT_EQ(tl::poolThreadCount(), 0);
    }
    // And again after a stop.
    const tl::PoolLease lease;
    Tally tally(8);
    tl::runInParallel(8, tally);
    EXPECT_TRUE(tally.eachOnce());
    EXPECT_EQ(tl::poolThreadCount(), expectedHelpers());
}

TEST(WorkerPool, TheLimitBoundsTheHelpers) {
    // With a single helper, a limit of 1 would restrict nothing.
    if (expectedHelpers() < 2) GTEST_SKIP() << "fewer than three hardware threads";
    const int saved = tl::poolHelperLimit();
    // The limit is process-wide. The checks below are EXPECTs, so a failure still reaches the line
    // that restores it.
    tl::setPoolHelperLimit(1);
    {
        const tl::PoolLease lease;
        Tally tally(40);
        tally.pause = 1ms;
        tl::runInParallel(40, tally);
        EXPECT_TRUE(tally.eachOnce());
        EXPECT_EQ(tl::poolThreadCount(), 1);
        EXPECT_LE(tally.threads.size(), 2u);
        // A limit of 0 reports no helpers even though the lease is still held.
        tl::setPoolHelperLimit(0);
        EXPECT_FALSE(tl::poolHasHelpers());
    }
    // A limit beyond the hardware is cut back: with 8 hardware threads it reads 7.
    tl::setPoolHelperLimit(100000);
    EXPECT_EQ(tl::poolHelperLimit(), expectedHelpers());
    tl::setPoolHelperLimit(saved);
}

TEST(WorkerPool, AGroupLeftQueuedIsDoneByAHelperMeanwhile) {
    if (!hasHelpers()) GTEST_SKIP() << "one hardware thread: no helpers";
    const tl::PoolLease lease;
    std::atomic<bool> ran{false};
    std::thread::id runner;
    auto piece = [&](int) {
        // Written before the flag, so a thread that sees ran as true also sees the runner.
        runner = std::this_thread::get_id();
        ran = true;
    };
    // The group keeps a pointer to the piece, which is declared first and so outlives it.
    tl::PoolGroup group(1, tl::pieceTask<decltype(piece)>(), &piece);
    // This thread only polls, for at least two seconds if need be, and doesn't join yet, so a
    // helper has to pick the piece up.
    for (int i = 0; i < 2000 && !ran; ++i) std::this_thread::sleep_for(1ms);
    group.join();
    EXPECT_TRUE(ran);
    EXPECT_NE(runner, std::this_thread::get_id());
}

// The caller wakes one sleeping helper and each woken helper up to two more: a group that needs every
// helper at once gets them all. Each piece waits for all the others to have started, which only as many
// threads as pieces can satisfy.
TEST(WorkerPool, AGroupWakesEveryHelperItHasRoomFor) {
    if (!hasHelpers()) GTEST_SKIP() << "one hardware thread: no helpers";
    const tl::PoolLease lease;
    const int threads = expectedHelpers() + 1;
    for (int round = 0; round < 3; ++round) {
        auto nothing = [](int) {};
        tl::runInParallel(threads, nothing);  // every helper is started
        std::this_thread::sleep_for(50ms);    // and gone to sleep
        std::atomic<int> started{0};
        std::atomic<bool> timedOut{false};
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        auto piece = [&](int) {
            started.fetch_add(1);
            // Spinning keeps the thread busy, so none can take two pieces. With 8 threads, one
            // helper left asleep holds the count at 7 until the deadline, which turns a hang into
            // a failure.
            while (started.load() < threads)
                if (std::chrono::steady_clock::now() > deadline) {
                    timedOut = true;
                    return;
                }
        };
        tl::runInParallel(threads, piece);
        ASSERT_FALSE(timedOut) << "round " << round;
    }
}

TEST(WorkerPool, GroupsFromSeveralThreadsAtOnce) {
    const tl::PoolLease lease;
    std::vector<std::thread> callers;
    std::atomic<int> failures{0};
    for (int c = 0; c < 6; ++c) {
        callers.emplace_back([&failures, c] {
            for (int round = 0; round < 40; ++round) {
                // Sizes run from 17 to 121 pieces, so groups of different lengths overlap in the
                // pool.
                Tally tally(17 + c * 13 + round);
                tl::runInParallel(static_cast<int>(tally.runs.size()), tally);
                if (!tally.eachOnce()) failures.fetch_add(1);
            }
        });
    }
    // Joined before the lease and the counter they use go out of scope.
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(failures.load(), 0);
}

// Scratch blocks and loop frames are kept while a lease is held, and freed with the last one.
TEST(SharedPool, TheLastLeaseFreesTheKeptMemory) {
    {
        const tl::PoolLease lease;
        if (!hasHelpers()) GTEST_SKIP() << "one hardware thread: no helpers";
        // The returned loop is a temporary that dies with this statement, so its frames are
        // already back when the next line counts them.
        ASSERT_TRUE(tl::renderTexture(tl::Settings{}, tl::builtInSource(), 1));
        EXPECT_EQ(tl::poolKeptFrames(), 377705u);
        EXPECT_GE(tl::poolScratchBytes(), 377705u * sizeof(tl::StereoFrame));
    }
    EXPECT_EQ(tl::poolKeptFrames(), 0u);
    EXPECT_EQ(tl::poolScratchBytes(), 0u);
    // A loop that ends without a lease frees its frames.
    tl::LoopRef loop;
    {
        const tl::PoolLease lease;
        loop = tl::renderTexture(tl::Settings{}, tl::builtInSource(), 1);
        ASSERT_TRUE(loop);
    }
    // The loop outlives the lease here, so its frames must be freed and not kept.
    loop.reset();
    EXPECT_EQ(tl::poolKeptFrames(), 0u);
}

// Keeps the engine's present source and holds its lock during the edit. A failed ASSERT leaves
// only this helper; the calling test goes on.
void install(tl::Engine& engine, const tl::Settings& settings) {
    const std::lock_guard guard(engine.lock);
    ASSERT_TRUE(tl::commitEdit(engine, {settings, engine.source}, false));
}

// The single-thread render, for comparison with what the engines published.
tl::LoopRef singleThreadRender(const tl::Settings& settings) {
    // With a limit of 0 the caller renders every piece itself. The limit affects the whole
    // process, so call this when no engine is rendering.
    const int saved = tl::poolHelperLimit();
    tl::setPoolHelperLimit(0);
    tl::LoopRef loop = tl::renderTexture(settings, tl::builtInSource(), 1);
    tl::setPoolHelperLimit(saved);
    return loop;
}

TEST(SharedPool, EnginesRenderingAtOnceBothFinishCorrectly) {
    tl::Settings glitch;
    glitch.style = 2;
    glitch.barCount = 16;
    glitch.tempo = 90.0;
    glitch.dials = tl::styleDefaults[2];
    tl::Settings drone = heaviest();
    drone.tempo = 70.0;
    drone.barCount = 8;

    tl::Engine first;
    tl::Engine second;
    // Both first renders finish before the edits, so the later waits concern the new settings.
    ASSERT_TRUE(waitForRender(first));
    ASSERT_TRUE(waitForRender(second));
    install(first, glitch);
    install(second, drone);
    ASSERT_TRUE(waitForRender(first));
    ASSERT_TRUE(waitForRender(second));
    EXPECT_EQ(tl::poolThreadCount(), expectedHelpers());  // one pool for both

    const tl::ViewSnapshot a = tl::viewSnapshot(first);
    const tl::ViewSnapshot b = tl::viewSnapshot(second);
    ASSERT_TRUE(a.loop && b.loop);
    EXPECT_FALSE(a.failed || b.failed);
    // The bar counts differ, 16 and 8, so swapped results would show.
    EXPECT_EQ(a.loop->settings.barCount, 16);
    EXPECT_EQ(b.loop->settings.barCount, 8);
    // Compared byte by byte: a single differing bit in a sample fails.
    EXPECT_TRUE(sameFrames(a.loop->frames, singleThreadRender(glitch)->frames));
    EXPECT_TRUE(sameFrames(b.loop->frames, singleThreadRender(drone)->frames));
}

// Until a bar of the watched render has reached its probe; false after a minute.
bool waitForBars() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (HeldBars::arrived.load() == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Each round repeats the start and stop of the pool with a fresh engine.
TEST(SharedPool, DestroyingTheLastEngineDuringAParallelRenderStopsEveryThread) {
    for (int round = 0; round < 3; ++round) {
        auto engine = std::make_unique<tl::Engine>();
        ASSERT_TRUE(waitForRender(*engine));
        const tl::LoopRef first = tl::viewSnapshot(*engine).loop;
        // Must precede the edit: it clears the counters and watches the current generation plus
        // one, so at generation 5 it holds the bars of 6.
        HeldBars::watchNext(*engine);
        install(*engine, heaviest());
        // Inside the render: its bars are held until the shutdown below moves the generation on.
        ASSERT_TRUE(waitForBars());
        EXPECT_EQ(tl::poolThreadCount(), expectedHelpers());
        engine->shutdown();
        // The probe reads the generation through a pointer into the engine, so it is removed
        // before the engine is destroyed.
        HeldBars::stopWatching();
        EXPECT_EQ(tl::viewSnapshot(*engine).loop, first);  // the abandoned render published nothing
        engine.reset();
        // The old loop is still referenced here, and that must not keep threads alive.
        EXPECT_EQ(tl::poolThreadCount(), 0);
    }
}

}  // namespace
