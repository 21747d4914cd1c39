// Helpers shared by the runtime tests: hand-made sources and loops, a quiet engine, byte streams.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/seams.h"
#include "tests/engine/engine_image.h"

namespace testing_runtime {

inline tl::SourceRef makeSource(std::size_t frames, const std::function<tl::StereoFrame(std::size_t)>& at,
                                const char* name = "test source") {
    auto source = std::make_shared<tl::Source>();
    source->name = name;
    source->frames.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) source->frames[i] = at(i);
    EXPECT_TRUE(tl::analyseSource(*source));
    return source;
}

// A source with a few clicks over a quiet ramp, so that it has onsets and is not normalised.
inline tl::SourceRef clickSource(std::size_t frames, const char* name = "clicks") {
    return makeSource(
        frames,
        [](std::size_t i) {
            const float ramp = static_cast<float>(i % 480) / 4800.0f;
            const float click = i % 4000 == 17 ? 0.9f : 0.0f;
            return tl::StereoFrame{ramp + click, -ramp};
        },
        name);
}

inline tl::LoopRef makeLoop(std::vector<tl::StereoFrame> frames, std::uint64_t generation,
                            tl::SourceRef source = tl::builtInSource(), tl::Settings settings = {}) {
    auto loop = std::make_shared<tl::Loop>();
    loop->settings = settings;
    loop->source = std::move(source);
    loop->frames = std::move(frames);
    loop->generation = generation;
    return loop;
}

// Moves the engine past its first render without waiting for it, so a test can hand it its own
// loops; the worker then idles (its generations are equal) and ignores the host tempo.
inline void quieten(tl::Engine& engine) {
    const std::lock_guard guard(engine.lock);
    const std::uint64_t generation = engine.requestedGeneration.load() + 1;
    engine.requestedGeneration.store(generation);
    engine.renderedGeneration = generation;
    engine.settings.syncToHost = 0;
}

inline void publish(tl::Engine& engine, tl::LoopRef loop) {
    const std::lock_guard guard(engine.lock);
    tl::publishLoop(engine, std::move(loop));
}

// Waits until the worker has finished the newest generation; false after the timeout.
inline bool waitForRender(const tl::Engine& engine,
                          std::chrono::seconds timeout = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!tl::viewSnapshot(engine).rendering) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Holds every bar of the watched render until its engine has moved the live generation away, and
// counts the bars that get rendered all the same.
struct HeldBars {
    // Watches the next render `engine` starts (call before the edit that starts it).
    static void watchNext(const tl::Engine& engine) {
        arrived.store(0);
        rendered.store(0);
        live = &engine.requestedGeneration;
        watched.store(engine.requestedGeneration.load() + 1);
        static constexpr tl::BarProbe probe{beforeBar, barRendered};
        tl::barProbe.store(&probe);
    }
    static void stopWatching() { tl::barProbe.store(nullptr); }

    static inline std::atomic<std::uint64_t> watched{0};
    static inline const std::atomic<std::uint64_t>* live = nullptr;
    static inline std::atomic<int> arrived{0};
    static inline std::atomic<int> rendered{0};

    static void beforeBar(std::uint64_t generation) {
        if (generation != watched.load()) return;
        arrived.fetch_add(1);
        while (live->load() == generation) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    static void barRendered(std::uint64_t generation) {
        if (generation == watched.load()) rendered.fetch_add(1);
    }
};

inline bool sameFrames(const std::vector<tl::StereoFrame>& a, const std::vector<tl::StereoFrame>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(tl::StereoFrame)) == 0;
}

// An in-memory stream that hands out or takes at most `piece` bytes per call and records the
// largest request it saw.
class MemoryStream : public tl::InputStream, public tl::OutputStream {
  public:
    enum class Fault { none, failCall, reportZero, reportMore };

    std::vector<unsigned char> bytes;
    std::size_t readAt = 0;
    std::int32_t piece = tl::maxStreamPiece;
    Fault fault = Fault::none;
    std::size_t faultAt = 0;  // the fault hits the first call that starts at or after this offset
    std::int32_t largestRequest = 0;

    MemoryStream() = default;
    explicit MemoryStream(std::vector<unsigned char> data) : bytes(std::move(data)) {}

    bool read(void* data, std::int32_t size, std::int32_t& delivered) override {
        largestRequest = std::max(largestRequest, size);
        if (faulty(readAt, delivered, size)) return fault != Fault::failCall;
        const std::size_t left = bytes.size() - std::min(readAt, bytes.size());
        const auto n = static_cast<std::int32_t>(
            std::min<std::size_t>({left, static_cast<std::size_t>(size), static_cast<std::size_t>(piece)}));
        if (n > 0) std::memcpy(data, bytes.data() + readAt, static_cast<std::size_t>(n));
        readAt += static_cast<std::size_t>(n);
        delivered = n;
        return true;  // like a file at its end: success with 0 bytes
    }

    bool write(const void* data, std::int32_t size, std::int32_t& accepted) override {
        largestRequest = std::max(largestRequest, size);
        if (faulty(bytes.size(), accepted, size)) return fault != Fault::failCall;
        const std::int32_t n = std::min(size, piece);
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + n);
        accepted = n;
        return true;
    }

  private:
    bool faulty(std::size_t offset, std::int32_t& reported, std::int32_t size) const {
        if (fault == Fault::none || offset < faultAt) return false;
        reported = fault == Fault::reportMore ? size + 1 : 0;
        return true;
    }
};

}  // namespace testing_runtime
