// Counts the heap allocations of a render: the loop, its frames and the delay's copy, nothing per grain
// or per frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/renderer.h"
#include "engine/worker_pool.h"

namespace {
std::atomic<long> allocations{0};
}

// The replacements pair malloc with free; GCC cannot see that the two belong together.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
// Replaced too, as a sanitizer's own array form would not come here.
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

tl::Settings settingsOf(int style, int bars, float delay) {
    tl::Settings s;
    s.style = style;
    s.barCount = bars;
    s.dials = tl::styleDefaults[static_cast<std::size_t>(style)];
    s.dials[static_cast<std::size_t>(tl::Dial::Delay)] = delay;
    return s;
}

long allocationsOfRender(const tl::SourceRef& source, int style, int bars, float delay) {
    const long before = allocations.load();
    tl::LoopRef loop = tl::renderTexture(settingsOf(style, bars, delay), source, 1);
    const long during = allocations.load() - before;
    EXPECT_TRUE(loop);
    return during;
}

// Without the pool: the loop, its shared count, its frames and the delay's copy.
TEST(RenderAllocations, OnlyTheLoopItsFramesAndTheDelayCopy) {
    const tl::SourceRef& source = tl::builtInSource();
    const struct {
        const char* name;
        int style;
        int bars;
        float delay;
        long expected;
    } cases[] = {
        {"default", 0, 4, 0.24f, 4},
        {"glitch, 16 bars", 2, 16, 0.5f, 4},
        {"drone, no delay", 3, 8, 0.0f, 3},
        {"rhythmic, one bar", 1, 1, 1.0f, 4},
    };
    for (const auto& c : cases) {
        const long during = allocationsOfRender(source, c.style, c.bars, c.delay);
        EXPECT_EQ(during, c.expected) << c.name;
    }
    EXPECT_EQ(tl::poolKeptFrames(), 0u);  // nothing is kept without a lease
}

// On the worker pool the bars and the delay write scratch blocks that the pool keeps between renders,
// and a helper clears the loop's frames; a loop's frames go back to the pool when the loop ends. So a
// render of a length rendered just before allocates only the loop and its shared count, and the first
// of a length its frames too. The pool allocates nothing per render.
TEST(RenderAllocations, InParallelOnlyTheLoopAndNewFrames) {
    const tl::SourceRef& source = tl::builtInSource();
    const tl::PoolLease lease;
    if (!tl::poolHasHelpers()) GTEST_SKIP() << "one hardware thread: no helpers";
    ASSERT_TRUE(tl::renderTexture(tl::Settings{}, source, 1));  // starts the pool's threads
    // Longer than the default texture: the loop, its count, its frames and two new blocks.
    EXPECT_EQ(allocationsOfRender(source, 2, 16, 0.5f), 5);
    EXPECT_EQ(tl::poolScratchBytes(), 2 * std::size_t{1510820} * sizeof(tl::StereoFrame));
    EXPECT_EQ(tl::poolKeptFrames(), std::size_t{377705 + 1510820});
    const struct {
        const char* name;
        int style;
        int bars;
        float delay;
        long first;  // with the frames of the two loops before it kept
    } cases[] = {
        {"default", 0, 4, 0.24f, 2},
        {"glitch, 16 bars", 2, 16, 0.5f, 2},
        {"drone, no delay: 755 410 frames, in the 16 bars' room", 3, 8, 0.0f, 2},
        {"rhythmic, one bar: too short for any kept frames", 1, 1, 1.0f, 3},
        {"glitch, 16 bars: its room came back with the drone's loop", 2, 16, 0.5f, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(allocationsOfRender(source, c.style, c.bars, c.delay), c.first) << c.name;
        EXPECT_EQ(allocationsOfRender(source, c.style, c.bars, c.delay), 2) << c.name << ", again";
    }
    // A short loop never holds a long loop's room.
    const tl::LoopRef oneBar = tl::renderTexture(settingsOf(1, 1, 1.0f), source, 1);
    ASSERT_TRUE(oneBar);
    EXPECT_EQ(oneBar->frames.size(), 94426u);
    EXPECT_LE(oneBar->frames.capacity(), 2 * oneBar->frames.size());
}

}  // namespace
