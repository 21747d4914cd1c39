/*
 * Steps two engines through the same 40 blocks and compares the interleaved output of
 * renderPcm16Block, sample for sample, with renderBlock followed by toPcm16. Both engines finish
 * rendering and get preview switched on before the first block, so that they start from the same
 * state. A second test leaves preview off and expects only zeros.
 */
#include "standalone/pcm16_block.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "engine/engine.h"
#include "standalone/pcm16.h"

namespace {

void waitForRender(const tl::Engine& engine) {
    // At least 5 ms a round for up to 2000 rounds: a render that never ends fails the assertion
    // after ten seconds or so instead of hanging the test.
    for (int i = 0; i < 2000 && tl::viewSnapshot(engine).rendering; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(tl::viewSnapshot(engine).rendering);
}

// Two standalone engines render the same default loop; one goes through renderPcm16Block, the
// other through renderBlock and a per-sample conversion.
TEST(Pcm16Block, InterleavesLeftFirstAndConvertsEverySample) {
    tl::Engine blocks(tl::Engine::Flavour::standalone), reference(tl::Engine::Flavour::standalone);
    waitForRender(blocks);
    waitForRender(reference);
    blocks.preview.store(1);
    reference.preview.store(1);
    std::array<std::int16_t, pcm16BlockSamples> out{};
    float left[pcm16BlockFrames], right[pcm16BlockFrames];
    bool heardLeft = false, stereo = false;
    for (int block = 0; block < 40; ++block) {
        renderPcm16Block(blocks, out);
        tl::renderBlock(reference, left, right, pcm16BlockFrames, tl::TransportInfo{}, nullptr, 0);
        for (int i = 0; i < pcm16BlockFrames; ++i) {
            ASSERT_EQ(out[static_cast<std::size_t>(2 * i)], toPcm16(left[i])) << block << ":" << i;
            ASSERT_EQ(out[static_cast<std::size_t>(2 * i + 1)], toPcm16(right[i])) << block << ":" << i;
            heardLeft = heardLeft || out[static_cast<std::size_t>(2 * i)] != 0;
            stereo =
                stereo || out[static_cast<std::size_t>(2 * i)] != out[static_cast<std::size_t>(2 * i + 1)];
        }
    }
    // Two silent engines would also compare equal, so the loop must have been heard.
    EXPECT_TRUE(heardLeft);
    EXPECT_TRUE(stereo);  // the channels differ, so a swap would have shown
}

TEST(Pcm16Block, SilentWithoutPreview) {
    tl::Engine engine(tl::Engine::Flavour::standalone);
    waitForRender(engine);
    std::array<std::int16_t, pcm16BlockSamples> out;
    // Prefilled with a value other than 0, so a call that leaves the array untouched fails.
    out.fill(123);
    renderPcm16Block(engine, out);
    for (std::int16_t sample : out) ASSERT_EQ(sample, 0);
}

}  // namespace
