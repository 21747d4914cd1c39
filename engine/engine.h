// One instrument instance: the current texture, its undo history, the render worker that keeps
// the loop in step with it, and the playback controls shared with the audio thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/edits.h"
#include "engine/loop.h"
#include "engine/playback.h"
#include "engine/state.h"
#include "engine/texture.h"
#include "engine/worker_pool.h"

namespace tl {

class Engine {
  public:
    enum class Flavour { plugIn, standalone };
    // Who renders the texture: the engine's own worker, or (for a command-line tool that only edits
    // and then renders once itself) nobody, as after shutdown.
    enum class Rendering { worker, byCaller };

    // Starts the render worker, which renders the default texture at once. Throws when the
    // thread cannot be started.
    explicit Engine(Flavour flavour = Flavour::plugIn, Rendering rendering = Rendering::worker);
    // Stops and joins the worker; a render in progress is abandoned at its next bar.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Stops and joins the worker ahead of destruction (idempotent). Edits still apply afterwards
    // but are no longer rendered.
    void shutdown();

    bool isStandalone() const { return flavour == Flavour::standalone; }

    // Guarded by `lock`.
    mutable std::mutex lock;
    std::condition_variable wake;  // signalled after every change of requestedGeneration
    Settings settings;
    SourceRef source;
    std::vector<Texture> history;  // oldest first, at most maxHistoryEntries
    std::uint64_t renderedGeneration = 0;
    bool renderFailed = false;
    bool stopping = false;
    LoopRef currentLoop;
    LoopRef retainedLoop;  // kept alive while the audio thread may still play it

    // Bumped by every change that needs a new render; read by the renderer to abandon a render.
    std::atomic<std::uint64_t> requestedGeneration{1};

    // Control values: written with atomic exchanges by the editor and the plug-in, read by
    // renderBlock.
    std::atomic<double> mix{1.0};       // "Dry/Wet", 1 = texture only
    std::atomic<double> output{0.78};   // "Output", an amplitude whose square is the gain
    std::atomic<double> hostPlay{0.0};  // above 0.5: play with the host transport
    std::atomic<double> bypass{0.0};    // above 0.5: fade to silence
    std::atomic<std::uint8_t> preview{0};
    std::atomic<double> sampleRate{48000.0};
    std::atomic<std::uint8_t> resetRequested{0};

    // Published by the audio thread.
    std::atomic<double> hostTempo{0.0};  // last valid host tempo, to hundredths; 0 before any
    std::atomic<float> playhead{-1.0f};  // position / loop length, or -1 while silent

    // The loop hand-off between publishLoop and renderBlock.
    std::atomic<const Loop*> loopSlot{nullptr};
    std::atomic<const Loop*> inUseSlot{nullptr};

    PlaybackState playback;  // owned by the audio thread

    const Flavour flavour;

  private:
    // Keeps the process's shared render helpers available while the engine exists; the last engine
    // to go stops them (after its worker has been joined).
    PoolLease poolLease;
    std::thread worker;
};

static_assert(std::atomic<double>::is_always_lock_free && std::atomic<const Loop*>::is_always_lock_free);

// What the editor draws a frame from, copied under the engine lock by viewSnapshot.
struct ViewSnapshot {
    Settings settings;
    SourceRef source;
    LoopRef loop;
    bool rendering = false;  // requestedGeneration differs from renderedGeneration
    bool failed = false;     // renderFailed
    bool undoAvailable = false;
};

ViewSnapshot viewSnapshot(const Engine& engine);

// Hands a finished loop to the audio thread without freeing one it may be playing. The caller
// holds `engine.lock`.
void publishLoop(Engine& engine, LoopRef loop);

// The worker thread's body.
void renderWorker(Engine& engine);

}  // namespace tl
