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

long allocationsOfRender(const tl::SourceRef& source, int style, int bars, float delay) {
    tl::Settings s;
    s.style = style;
    s.barCount = bars;
    s.dials = tl::styleDefaults[static_cast<std::size_t>(style)];
    s.dials[static_cast<std::size_t>(tl::Dial::Delay)] = delay;
    const long before = allocations.load();
    tl::LoopRef loop = tl::renderTexture(s, source, 1);
    const long during = allocations.load() - before;
    EXPECT_TRUE(loop);
    return during;
}

TEST(RenderAllocations, OnlyTheLoopItsFramesAndTheDelayCopy) {
    const tl::SourceRef& source = tl::builtInSource();
    const struct {
        const char* name;
        int style;
        int bars;
        float delay;
        long expected;
    } cases[] = {
        {"default", 0, 4, 0.24f, 3},
        {"glitch, 16 bars", 2, 16, 0.5f, 3},
        {"drone, no delay", 3, 8, 0.0f, 2},
        {"rhythmic, one bar", 1, 1, 1.0f, 3},
    };
    for (const auto& c : cases) {
        const long during = allocationsOfRender(source, c.style, c.bars, c.delay);
        EXPECT_EQ(during, c.expected) << c.name;
    }
}

// On the worker pool the bars and the delay write scratch blocks that the pool keeps between
// renders, and a helper clears the loop's frames; so once a texture at least as long has been
// rendered, a render allocates only the loop and its frames. The pool allocates nothing per render.
TEST(RenderAllocations, InParallelOnlyTheLoopAndItsFrames) {
    const tl::SourceRef& source = tl::builtInSource();
    const tl::PoolLease lease;
    if (!tl::poolHasHelpers()) GTEST_SKIP() << "one hardware thread: no helpers";
    ASSERT_TRUE(tl::renderTexture(tl::Settings{}, source, 1));  // starts the pool's threads
    // Longer than the default texture: the loop, its frames and two new blocks, which the pool keeps.
    EXPECT_EQ(allocationsOfRender(source, 2, 16, 0.5f), 4);
    EXPECT_EQ(tl::poolScratchBytes(), 2 * std::size_t{1510820} * sizeof(tl::StereoFrame));
    const struct {
        const char* name;
        int style;
        int bars;
        float delay;
    } cases[] = {
        {"default", 0, 4, 0.24f},
        {"glitch, 16 bars", 2, 16, 0.5f},
        {"drone, no delay", 3, 8, 0.0f},
        {"rhythmic, one bar", 1, 1, 1.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(allocationsOfRender(source, c.style, c.bars, c.delay), 2) << c.name;
}

}  // namespace
