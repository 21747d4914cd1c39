// The audio thread plays without pause while the editor edits, undoes and loads states and a
// second reader takes snapshots: no race, no freed loop in use, and the final loop arrives.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "runtime_support.h"

namespace {

using namespace std::chrono_literals;
using testing_runtime::MemoryStream;
using testing_runtime::sameSettings;
using testing_runtime::waitForRender;

// Short textures keep every render, and so the whole test, quick.
std::vector<unsigned char> shortState(std::uint32_t seed, const char* name) {
    // A throwaway engine builds the state, and only its serialised bytes leave the function. The
    // tempo stays within 260 to 299: seed 101 gives 281 and seed 202 gives 262, so the two states
    // differ in tempo as well as in sample name and seed.
    tl::Engine maker;
    tl::replaceSource(maker, testing_runtime::clickSource(6000, name));
    std::uint32_t randomState = seed;
    tl::runCommand(maker, tl::command::firstLength + 1, randomState, tl::viewSnapshot(maker).settings);
    tl::setTextValue(maker, tl::TextField::tempo, 260.0 + seed % 40);
    tl::setTextValue(maker, tl::TextField::seed, seed);
    MemoryStream stream;
    EXPECT_TRUE(tl::saveState(maker, stream));
    return stream.bytes;
}

TEST(Concurrency, PlayingWhileEditingUndoingAndLoading) {
    const std::vector<unsigned char> states[] = {shortState(101, "a.wav"), shortState(202, "b.wav")};
    tl::Engine engine;
    {
        MemoryStream first(states[0]);
        ASSERT_TRUE(tl::loadState(engine, first));
    }
    engine.preview.store(1);

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        const tl::NoteEvent notes[] = {{0, 60, true, 1.0f}, {128, 60, false, 0.0f}};
        // The periods 5, 3 and 4 share no common factor, so their combinations repeat only after
        // 60 blocks. Every fourth block passes both notes, the second at offset 128, half way
        // through its 256 frames.
        for (int block = 0; !stop.load(); ++block) {
            engine.mix.store(block % 5 == 0 ? 0.4 : 1.0);
            tl::renderBlock(engine, left.data(), right.data(), 256,
                            {block % 3 == 0, true, block * 0.1, 280.0}, notes, block % 4 == 0 ? 2 : 0);
            for (std::size_t k = 0; k < left.size(); ++k)
                if (!std::isfinite(left[k]) || !std::isfinite(right[k])) finite.store(false);
        }
    });
    std::thread viewer([&] {
        double sum = 0.0;
        while (!stop.load()) {
            // The snapshot's own reference keeps its loop alive while a frame from the middle is
            // read, even when a newer loop replaces it meanwhile.
            const tl::ViewSnapshot view = tl::viewSnapshot(engine);
            if (view.loop) sum += static_cast<double>(view.loop->frames[view.loop->frames.size() / 2].left);
            std::this_thread::sleep_for(200us);
        }
        EXPECT_TRUE(std::isfinite(sum));
    });

    std::uint32_t randomState = 77;
    const std::int32_t commands[] = {
        tl::command::vortel,         tl::command::shuffleDials,       tl::command::firstBarBody,
        tl::command::firstStyle + 2, tl::command::firstBarHeader + 1, tl::command::hostSync};
    for (int step = 0; step < 60; ++step) {
        // Steps 14, 29, 44 and 59 load states 0, 1, 0 and 1, so the last edit is a load of the
        // second state.
        if (step % 15 == 14) {
            MemoryStream stream(states[step % 2]);
            EXPECT_TRUE(tl::loadState(engine, stream));
        } else if (step % 5 == 4) {
            // The history may be empty here, in which case undo returns false, so the result is
            // not checked.
            tl::undo(engine);
        } else if (step % 3 == 0) {
            tl::setDialValue(engine, step % 12, 0.01f * static_cast<float>(step), true);
        } else {
            tl::runCommand(engine, commands[step % 6], randomState, tl::viewSnapshot(engine).settings);
        }
        MemoryStream saved;
        EXPECT_TRUE(tl::saveState(engine, saved));
        // Pauses of 0 to 1800 microseconds let the edits meet the worker at varying stages of a
        // render.
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (step % 7)));
    }
    ASSERT_TRUE(waitForRender(engine));
    const tl::ViewSnapshot view = tl::viewSnapshot(engine);
    // Let the audio side pick up the final loop before it stops.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool pickedUp = false;
    while (!pickedUp && std::chrono::steady_clock::now() < deadline) {
        // The slot is compared by address; view still holds the loop, so no other loop can have
        // the same address.
        pickedUp = engine.inUseSlot.load() == view.loop.get();
        std::this_thread::yield();
    }
    // playedGeneration is read below as a plain member, so the audio thread must have been joined
    // by then.
    stop.store(true);
    audio.join();
    viewer.join();

    ASSERT_TRUE(view.loop);
    EXPECT_TRUE(pickedUp);
    EXPECT_EQ(engine.playback.playedGeneration, view.loop->generation);
    EXPECT_EQ(view.loop->generation, engine.requestedGeneration.load());
    EXPECT_TRUE(sameSettings(view.loop->settings, view.settings));
    EXPECT_TRUE(finite.load());
}

}  // namespace
