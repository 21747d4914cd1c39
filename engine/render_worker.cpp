#include <chrono>
#include <cmath>

#include "engine/engine.h"
#include "engine/renderer.h"

namespace tl {
namespace {

constexpr auto pollInterval = std::chrono::milliseconds(110);
// The host tempo arrives rounded to hundredths; anything closer than this is the same tempo.
constexpr double tempoTolerance = 0.0049;

// Adopts the host's tempo when the settings follow it; not an undoable edit. Lock held.
void followHostTempo(Engine& engine) {
    const double hostTempo = engine.hostTempo.load();
    if (!(hostTempo >= 40.0 && hostTempo <= 300.0) || !engine.settings.syncToHost) return;
    if (!(std::fabs(hostTempo - engine.settings.tempo) > tempoTolerance)) return;
    engine.settings.tempo = hostTempo;
    engine.renderFailed = false;
    engine.requestedGeneration.fetch_add(1);
    engine.wake.notify_all();
}

LoopRef renderSnapshot(const Settings& settings, SourceRef source, std::uint64_t generation,
                       const std::atomic<std::uint64_t>& live) {
    try {
        return renderTexture(settings, source, generation, &live);
    } catch (...) {
        return nullptr;  // out of memory: a render without a loop
    }
}

}  // namespace

void renderWorker(Engine& engine) {
    std::unique_lock guard(engine.lock);
    while (!engine.stopping) {
        const auto deadline = std::chrono::steady_clock::now() + pollInterval;
        while (!engine.stopping && engine.requestedGeneration.load() == engine.renderedGeneration) {
            if (engine.wake.wait_until(guard, deadline) == std::cv_status::timeout) break;
        }
        if (engine.stopping) break;

        followHostTempo(engine);
        const std::uint64_t generation = engine.requestedGeneration.load();
        if (generation == engine.renderedGeneration) continue;

        const Settings snapshot = engine.settings;
        SourceRef source = engine.source;
        guard.unlock();
        LoopRef loop = renderSnapshot(snapshot, std::move(source), generation, engine.requestedGeneration);
        guard.lock();

        if (engine.stopping) break;
        if (engine.requestedGeneration.load() != generation) continue;  // superseded: drop the result
        engine.renderedGeneration = generation;
        engine.renderFailed = !loop;
        if (loop) publishLoop(engine, std::move(loop));
    }
}

}  // namespace tl
