/*
 * Renders one device buffer on the calling thread into two stack arrays, then interleaves it as
 * 16-bit samples: frame 3 lands at indexes 6 and 7.
 */
#include "standalone/pcm16_block.h"

#include "standalone/pcm16.h"

void renderPcm16Block(tl::Engine& engine, std::span<std::int16_t, pcm16BlockSamples> out) {
    float left[pcm16BlockFrames];
    float right[pcm16BlockFrames];
    const tl::TransportInfo transport{};
    tl::renderBlock(engine, left, right, pcm16BlockFrames, transport, nullptr, 0);
    for (int i = 0; i < pcm16BlockFrames; ++i) {
        out[static_cast<std::size_t>(2 * i)] = toPcm16(left[i]);
        out[static_cast<std::size_t>(2 * i + 1)] = toPcm16(right[i]);
    }
}
