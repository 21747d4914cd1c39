// renderBlock on the audio thread: no allocation and no lock, while loops are swapped underneath.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <new>
#include <thread>
#include <vector>

#include "runtime_support.h"

namespace {

// Counts allocations made by the thread that switched counting on.
thread_local bool countAllocations = false;
// One total for the process, atomic since operator new runs on whichever thread allocates. Only
// threads whose own countAllocations is true add to it.
std::atomic<int> allocations{0};

// Asks malloc for at least one byte, since malloc(0) may return null and would then be taken for a
// failure.
void* allocate(std::size_t size) {
    if (countAllocations) allocations.fetch_add(1);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
// Counts for itself instead of calling allocate, whose bad_alloc would end the program on leaving
// a noexcept function.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (countAllocations) allocations.fetch_add(1);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (countAllocations) allocations.fetch_add(1);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using testing_runtime::makeLoop;
using testing_runtime::publish;
using testing_runtime::quieten;

// The top 24 bits of the seed fit a float exactly, so v lies in [-0.5, 0.5) and equal seeds give
// equal frames.
std::vector<tl::StereoFrame> noiseFrames(std::size_t length, std::uint32_t seed) {
    std::vector<tl::StereoFrame> frames(length);
    for (std::size_t j = 0; j < length; ++j) {
        seed = seed * 1664525u + 1013904223u;
        const float v = static_cast<float>(seed >> 8) * 0x1p-24f - 0.5f;
        frames[j] = {v, -v};
    }
    return frames;
}

// Plays blocks in every mode: notes, preview, host transport with sync, bypass, the dry blend.
// The buffers are made up front, so that only renderBlock runs while allocations are counted.
struct Player {
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);
    std::vector<double> wideLeft = std::vector<double>(512), wideRight = std::vector<double>(512);

    void play(tl::Engine& engine, int blocks) {
        const tl::NoteEvent notes[] = {
            {0, 60, true, 0.8f}, {100, 64, true, 1.0f}, {300, 60, false, 0.0f}, {511, 64, false, 0.0f}};
        for (int b = 0; b < blocks; ++b) {
            // Modes 0 and 1 send notes, 2 and 3 preview, 4 to 7 run the host transport, and 7 is
            // bypassed too. As 3 and 8 share no factor, each mode meets both mix values within 24
            // blocks.
            const int mode = b % 8;
            engine.preview.store(mode == 2 || mode == 3 ? 1 : 0);
            engine.hostPlay.store(mode >= 4 ? 1.0 : 0.0);
            engine.bypass.store(mode == 7 ? 1.0 : 0.0);
            engine.mix.store(b % 3 == 0 ? 0.5 : 1.0);
            const tl::TransportInfo transport{true, true, 0.37 * b, 97.0 + b % 50};
            const int noteCount = mode < 2 ? 4 : 0;
            // Odd blocks use the float buffers and even ones the double, so bypass, mode 7, is
            // rendered in float only.
            if (b % 2)
                tl::renderBlock(engine, left.data(), right.data(), 512, transport, notes, noteCount);
            else
                tl::renderBlock(engine, wideLeft.data(), wideRight.data(), 512, transport, notes, noteCount);
        }
    }
};

// Shows that the counter works, without which a zero in the next test would prove nothing. The two
// are the vector object and its three ints.
TEST(RealTime, CountingSeesAnAllocation) {
    allocations.store(0);
    countAllocations = true;
    auto* p = new std::vector<int>(3);
    countAllocations = false;
    delete p;
    EXPECT_EQ(allocations.load(), 2);
}

TEST(RealTime, RenderBlockAllocatesNothingWhileLoopsAreReplaced) {
    tl::Engine engine;
    quieten(engine);
    const auto source = testing_runtime::clickSource(20000);
    publish(engine, makeLoop(noiseFrames(30000, 1), 2, source));
    std::atomic<bool> done{false};
    std::thread publisher([&] {
        // Starts at 3 because the loop published above is generation 2. This thread's own
        // countAllocations stays false, so the loops it builds are not counted. Lengths run from
        // 1000 to 19000 frames.
        for (std::uint64_t generation = 3; !done.load(); ++generation) {
            publish(engine, makeLoop(noiseFrames(1000 + generation % 7 * 3000,
                                                 static_cast<std::uint32_t>(generation)),
                                     generation, source));
            std::this_thread::yield();
        }
    });
    Player player;
    allocations.store(0);
    countAllocations = true;
    player.play(engine, 4000);
    countAllocations = false;
    // Must come before join, as the publisher loops until it sees the flag.
    done.store(true);
    publisher.join();
    EXPECT_EQ(allocations.load(), 0);
    // A generation above 3 proves that replacements were really picked up during play.
    EXPECT_GT(engine.playback.playedGeneration, 3u);
}

TEST(RealTime, RenderBlockRunsWhileTheEngineLockIsHeld) {
    tl::Engine engine;
    quieten(engine);
    publish(engine, makeLoop(noiseFrames(20000, 9), 2));
    Player player;
    std::unique_lock held(engine.lock);
    auto played = std::async(std::launch::async, [&] { player.play(engine, 500); });
    const bool finished = played.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Released before the second wait, so that a renderBlock stuck on the lock can finish and the
    // test fails instead of hanging.
    held.unlock();
    played.wait();
    EXPECT_TRUE(finished);
}

}  // namespace
