// Counts the heap allocations of a render: the loop, its frames and the delay's copy, nothing per grain
// or per frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/renderer.h"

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
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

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
        tl::Settings s;
        s.style = c.style;
        s.barCount = c.bars;
        s.dials = tl::styleDefaults[static_cast<std::size_t>(c.style)];
        s.dials[static_cast<std::size_t>(tl::Dial::Delay)] = c.delay;
        const long before = allocations.load();
        tl::LoopRef loop = tl::renderTexture(s, source, 1);
        const long during = allocations.load() - before;
        ASSERT_TRUE(loop) << c.name;
        EXPECT_EQ(during, c.expected) << c.name;
    }
}

}  // namespace
