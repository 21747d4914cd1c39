#include "engine/engine.h"

namespace tl {

Engine::Engine(Flavour kind, Rendering rendering) : flavour(kind) {
    settings.syncToHost = isStandalone() ? 0 : 1;
    source = builtInSource();
    // Pushing onto a full history then never reallocates, so a failed push cannot lose an entry.
    history.reserve(maxHistoryEntries + 1);
    if (rendering == Rendering::byCaller) {
        stopping = true;
        return;
    }
    worker = std::thread([this] { renderWorker(*this); });
}

Engine::~Engine() {
    shutdown();
}

void Engine::shutdown() {
    {
        const std::lock_guard guard(lock);
        stopping = true;
        // Moves the live generation away from any render in progress, which then stops at its next bar.
        requestedGeneration.fetch_add(1);
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
}

ViewSnapshot viewSnapshot(const Engine& engine) {
    const std::lock_guard guard(engine.lock);
    ViewSnapshot view;
    view.settings = engine.settings;
    view.source = engine.source;
    view.loop = engine.currentLoop;
    view.rendering = engine.requestedGeneration.load() != engine.renderedGeneration;
    view.failed = engine.renderFailed;
    view.undoAvailable = !engine.history.empty();
    return view;
}

void publishLoop(Engine& engine, LoopRef loop) {
    engine.loopSlot.exchange(loop.get());
    // The audio thread names its loop in inUseSlot before it re-checks loopSlot, so whatever it is
    // still playing shows up here and must outlive this publication.
    const Loop* inUse = engine.inUseSlot.load();
    if (engine.currentLoop && inUse == engine.currentLoop.get())
        engine.retainedLoop = std::move(engine.currentLoop);
    else if (inUse != engine.retainedLoop.get())
        engine.retainedLoop.reset();
    engine.currentLoop = std::move(loop);
}

}  // namespace tl
