/*
 * Runs WaveOutput against a fake device that records formats, headers, writes and released
 * handles, and once against the system's real output. Opening picks a format, stores its rate in
 * the engine and queues four buffers; a thread then refills finished ones until close. The tests
 * follow that life cycle through normal play, refused formats, failures partway through opening
 * and a refusal during playback. Each declares the engine and device before the output, so the
 * output is destroyed first. Exact totals are mostly read after close, once the thread can no
 * longer change them.
 */
#include "standalone/wave_output_win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/engine.h"
#include "fake_wave_device_win.h"
#include "standalone/pcm16_block.h"
#include "windows_support_win.h"

namespace {

using namespace std::chrono_literals;
using standalonetest::waitUntil;

// Polls for at least ten seconds (2000 waits of 5 ms) before failing, so a render that never ends
// cannot hang the run. The ASSERT needs the void return type.
void waitForRender(const tl::Engine& engine) {
    for (int i = 0; i < 2000 && tl::viewSnapshot(engine).rendering; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(tl::viewSnapshot(engine).rendering);
}

// Removes the messages waiting for a message-only window and counts the failure notices.
int takeNotices(HWND window) {
    int notices = 0;
    MSG message;
    // Messages are removed as they are read, so a second call counts only notices that arrived
    // since the first.
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE))
        if (message.message == WaveOutput::failureNotice) ++notices;
    return notices;
}

// The event that open handed to the device was released exactly once.
void expectEventReleased(const FakeWaveDevice& device) {
    ASSERT_NE(device.createdEvent, nullptr);
    // Comparing the whole list catches a handle never closed, one closed twice and a wrong one
    // closed.
    EXPECT_EQ(device.closedEvents, std::vector<HANDLE>{device.createdEvent});
}

TEST(WaveOutput, OpensAt48kWithFourPreparedBuffersAndRefillsInRingOrder) {
    tl::Engine engine(tl::Engine::Flavour::standalone);
    // A value open has to replace, so the 48000 checked below cannot be a leftover.
    engine.sampleRate.store(1.0);
    FakeWaveDevice device;  // buffers finish silently: only the 100 ms wake-up refills them
    WaveOutput output(engine, device);
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(output.open(nullptr));
    EXPECT_EQ(device.event, device.createdEvent);
    ASSERT_EQ(device.formatsTried.size(), 1u);
    const WAVEFORMATEX& format = device.formatsTried[0];
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 48000u);
    // Two channels of 2 bytes make a 4-byte frame, and 48000 * 4 = 192000.
    EXPECT_EQ(format.nAvgBytesPerSec, 192000u);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(engine.sampleRate.load(), 48000.0);
    EXPECT_EQ(device.prepares.load(), 4);
    // Two wake-ups by timeout: the ring wraps around once.
    EXPECT_TRUE(waitUntil([&] { return output.buffersWritten() >= 8; }, 60s));
    output.close();
    const auto elapsed = std::chrono::steady_clock::now() - opened;
    const std::uint32_t written = output.buffersWritten();  // the thread has ended
    EXPECT_GE(written, 8u);
    // The four buffers queued by open reach the device but are not part of buffersWritten: 8
    // refills mean 12 writes.
    EXPECT_EQ(device.writes.load(), static_cast<int>(written) + 4);
    // Not a busy loop: each wake-up refills at most the four buffers, and each wait lasts its
    // 100 ms at the least (50 allowed for the clock's steps); a busy machine only stretches them.
    EXPECT_LE(written, 4u * static_cast<std::uint32_t>(elapsed / 50ms + 1));

    const std::vector<int> order = device.writeOrder();
    ASSERT_EQ(order.size(), written + 4);
    // Refills carry on from the opening writes as 0, 1, 2, 3, 0 and so on; any other order would
    // play blocks out of sequence.
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i % 4)) << i;
    const std::vector<int> priorities = device.writePriorities();
    // The first four writes come from open on the test's own thread, the later ones from the
    // refill thread at its raised priority.
    for (std::size_t i = 0; i < priorities.size(); ++i)
        EXPECT_EQ(priorities[i], i < 4 ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_ABOVE_NORMAL) << i;
    // 2048 bytes are 512 stereo frames, about 10.7 ms at 48 kHz.
    for (DWORD length : device.writtenLengths()) EXPECT_EQ(length, 2048u);

    EXPECT_EQ(device.resets.load(), 1);
    EXPECT_EQ(device.unprepares.load(), 4);
    EXPECT_EQ(device.closes.load(), 1);
    expectEventReleased(device);
    // A second close must change nothing: no header is unprepared and no handle closed again.
    output.close();
    EXPECT_EQ(output.buffersWritten(), written);
    EXPECT_EQ(device.closes.load(), 1);
    EXPECT_EQ(device.unprepares.load(), 4);
    expectEventReleased(device);
}

TEST(WaveOutput, FallsBackTo44kWhen48kIsRefused) {
    tl::Engine engine(tl::Engine::Flavour::standalone);
    FakeWaveDevice device;
    device.refusedRates = {48000};
    WaveOutput output(engine, device);
    ASSERT_TRUE(output.open(nullptr));
    ASSERT_EQ(device.formatsTried.size(), 2u);
    EXPECT_EQ(device.formatsTried[1].nSamplesPerSec, 44100u);
    EXPECT_EQ(device.formatsTried[1].nAvgBytesPerSec, 176400u);
    EXPECT_EQ(engine.sampleRate.load(), 44100.0);
    output.close();
}

TEST(WaveOutput, FailedOpensLeaveNothingBehind) {
    tl::Engine engine(tl::Engine::Flavour::standalone);
    {
        SCOPED_TRACE("no event");
        FakeWaveDevice device;
        device.refusedEvent = true;
        WaveOutput output(engine, device);
        EXPECT_FALSE(output.open(nullptr));
        // The event is created before any format is tried, so without it the device is never
        // approached.
        EXPECT_EQ(device.formatsTried.size(), 0u);
        output.close();
        EXPECT_TRUE(device.closedEvents.empty());
        EXPECT_EQ(device.resets.load() + device.closes.load(), 0);
    }
    {
        SCOPED_TRACE("no format accepted");
        FakeWaveDevice device;
        device.refusedRates = {48000, 44100};
        WaveOutput output(engine, device);
        EXPECT_FALSE(output.open(nullptr));
        EXPECT_EQ(device.formatsTried.size(), 2u);
        // The refused 44100 attempt must not show in the engine's rate.
        EXPECT_EQ(engine.sampleRate.load(), 48000.0);
        EXPECT_TRUE(device.closedEvents.empty());  // the event stays until close
        output.close();
        expectEventReleased(device);
        output.close();
        expectEventReleased(device);
        EXPECT_EQ(device.prepares.load(), 0);
        EXPECT_EQ(device.resets.load() + device.closes.load(), 0);
    }
    {
        SCOPED_TRACE("third header refused");
        FakeWaveDevice device;
        // The index counts from 0, so two headers succeed. Two writes by then show that each
        // buffer is prepared and queued before the next is prepared.
        device.refusedPrepare = 2;
        WaveOutput output(engine, device);
        EXPECT_FALSE(output.open(nullptr));
        EXPECT_EQ(device.writes.load(), 2);
        EXPECT_EQ(device.unprepares.load(), 2);
        EXPECT_EQ(device.closes.load(), 1);
        // Once the device has been opened, a failing open cleans up by itself, event included; the
        // close below finds nothing left to do.
        expectEventReleased(device);
        output.close();
        EXPECT_EQ(device.closes.load(), 1);
    }
    {
        SCOPED_TRACE("second buffer refused");
        FakeWaveDevice device;
        // The second header is already prepared when its write is refused, so both headers have to
        // be unprepared.
        device.acceptedWrites = 1;
        WaveOutput output(engine, device);
        EXPECT_FALSE(output.open(nullptr));
        EXPECT_EQ(device.prepares.load(), 2);
        EXPECT_EQ(device.unprepares.load(), 2);
        EXPECT_EQ(device.closes.load(), 1);
        EXPECT_EQ(output.buffersWritten(), 0u);
        expectEventReleased(device);
    }
}

TEST(WaveOutput, BuffersHoldTheEnginesBlocks) {
    // The twin gets the same settings but no output, so its blocks serve as the expected data.
    tl::Engine engine(tl::Engine::Flavour::standalone), twin(tl::Engine::Flavour::standalone);
    waitForRender(engine);
    waitForRender(twin);
    engine.preview.store(1);
    twin.preview.store(1);
    FakeWaveDevice device;
    device.completion = FakeWaveDevice::Completion::never;
    WaveOutput output(engine, device);
    ASSERT_TRUE(output.open(nullptr));
    // Longer than the 100 ms wake-up, so the thread gets a chance to refill wrongly while no
    // buffer is finished.
    std::this_thread::sleep_for(150ms);
    output.close();
    EXPECT_EQ(output.buffersWritten(), 0u);  // nothing finished, nothing refilled
    const auto data = device.writtenData();
    ASSERT_EQ(data.size(), 4u);
    bool sound = false;
    for (const std::vector<std::int16_t>& written : data) {
        std::array<std::int16_t, pcm16BlockSamples> expected{};
        // Each call advances the twin by one block, so the comparison must follow the order of
        // writing.
        renderPcm16Block(twin, expected);
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin()));
        sound = sound || std::any_of(written.begin(), written.end(), [](std::int16_t s) { return s != 0; });
    }
    // Two silent engines would also match, so at least one sample must be non-zero.
    EXPECT_TRUE(sound);
}

TEST(WaveOutput, ARefusedBufferStopsTheThreadAndPostsOneNotice) {
    tl::Engine engine(tl::Engine::Flavour::standalone);
    const HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    FakeWaveDevice device;
    device.completion = FakeWaveDevice::Completion::signalled;
    // Four writes for open and ten refills; the fifteenth write is the one refused.
    device.acceptedWrites = 4 + 10;
    WaveOutput output(engine, device);
    ASSERT_TRUE(output.open(window));
    // The thread posts the notice as the last thing it does.
    int notices = 0;
    // Adds up across polls, because takeNotices removes what it counts.
    EXPECT_TRUE(waitUntil([&] { return (notices += takeNotices(window)) > 0; }, 60s));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(output.buffersWritten(), 10u);
    EXPECT_EQ(device.refusals.load(), 1);  // the thread gave up at the first refusal
    EXPECT_EQ(device.closes.load(), 0);    // and the device stays open until close
    output.close();
    EXPECT_EQ(device.unprepares.load(), 4);
    EXPECT_EQ(device.closes.load(), 1);
    EXPECT_EQ(takeNotices(window), 0);  // the joined thread posted no second one
    DestroyWindow(window);
}

// The system's default output, which the test's runner provides through a null sink.
TEST(WaveOutput, PlaysOnTheDefaultDevice) {
    ASSERT_GT(waveOutGetNumDevs(), 0u) << "no audio device: run this test through with-null-sink.sh";
    tl::Engine engine(tl::Engine::Flavour::standalone);
    waitForRender(engine);
    engine.preview.store(1);
    WaveOutput output(engine);
    ASSERT_TRUE(output.open(nullptr));
    EXPECT_EQ(engine.sampleRate.load(), 48000.0);
    EXPECT_TRUE(waitUntil([&] { return output.buffersWritten() > 0; }, 60s));
    output.close();
    const std::uint32_t written = output.buffersWritten();
    // Several block lengths pass at 48 kHz, so a thread still refilling would move the count.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(output.buffersWritten(), written);
    output.close();
}

}  // namespace
