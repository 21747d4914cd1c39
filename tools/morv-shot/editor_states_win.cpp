/*
 * Builds each editor state by starting an engine, waiting for its first render and then applying
 * edits, engine flags or look values. A state is made afresh each time its table entry is called,
 * so states share no engine. Where a picture needs an unfinished or failed render, the engine is
 * shut down before the edit, so that no worker completes the request. A render that takes too long
 * surfaces as an exception from the builder.
 */
#include "tools/morv-shot/editor_states_win.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "engine/edits.h"

namespace shot {

namespace {

using tl::Engine;

// Waits until the engine has rendered what it was last asked for.
void waitForRender(const Engine& engine) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const tl::ViewSnapshot view = tl::viewSnapshot(engine);
        // Being idle is not enough, since an engine with neither a loop nor a failure has no
        // result to show yet. A failed render ends the wait too.
        if (!view.rendering && (view.loop || view.failed)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("the render did not finish within 60 s");
}

void command(Engine& engine, std::int32_t id) {
    // Starts from the same value in every run and is shared by all states, not reset for each one.
    static std::uint32_t randomState = 0x5EED1234u;
    tl::runCommand(engine, id, randomState, tl::viewSnapshot(engine).settings);
}

EditorState rendered(Engine::Flavour flavour, bool hasSink) {
    EditorState state{std::make_unique<Engine>(flavour), {}};
    state.look.hasSink = hasSink;
    // Builders get the engine with its first render finished, so their edits start from a settled
    // texture.
    waitForRender(*state.engine);
    return state;
}

EditorState defaultTexture() {
    EditorState state = rendered(Engine::Flavour::plugIn, true);
    state.look.shownPlayhead = 0.3f;
    return state;
}

EditorState standaloneLayout() {
    EditorState state = rendered(Engine::Flavour::standalone, false);
    state.look.hover = 3;
    return state;
}

EditorState sixteenBars() {
    EditorState state = rendered(Engine::Flavour::plugIn, true);
    Engine& engine = *state.engine;
    command(engine, 34);
    // These loops send the ids 101, 106 and 111, then 60, 64 and 69.
    for (const int bar : {1, 6, 11}) command(engine, 100 + bar);
    for (const int dial : {0, 4, 9}) command(engine, 60 + dial);
    waitForRender(engine);
    state.look.hover = 43;
    state.look.shownPlayhead = 0.62f;
    return state;
}

EditorState legacyTexture() {
    EditorState state = rendered(Engine::Flavour::plugIn, true);
    Engine& engine = *state.engine;
    {
        // Held from reading the settings and source until the edit is committed, so both belong to
        // the same moment. The braces release it before the wait below.
        const std::lock_guard guard(engine.lock);
        tl::Texture legacy{engine.settings, engine.source};
        legacy.settings.mapped = 0;
        legacy.settings.orderCount = 0;
        tl::commitEdit(engine, legacy, true);
    }
    waitForRender(engine);
    return state;
}

// A dial change with the worker stopped: the old loop still fits, so it shows grey.
EditorState renderingTexture() {
    EditorState state = rendered(Engine::Flavour::plugIn, true);
    state.engine->shutdown();
    // No wait follows: with the worker stopped nothing would answer this request, and
    // waitForRender would run into its 60 s limit.
    tl::setDialValue(*state.engine, 9, 0.35f, true);
    state.look.status = "Loaded Glass garden";
    return state;
}

EditorState failedRender() {
    EditorState state = rendered(Engine::Flavour::plugIn, true);
    Engine& engine = *state.engine;
    engine.shutdown();
    command(engine, 33);
    // Taken only after command() has returned. It is released after the state has been moved out,
    // which is sound because the engine lives on the heap and its lock does not move.
    const std::lock_guard guard(engine.lock);
    // The failure is staged: the latest request is marked as answered and flagged as failed,
    // although no render ran for it.
    engine.renderedGeneration = engine.requestedGeneration.load();
    engine.renderFailed = true;
    return state;
}

EditorState dragHighlight() {
    EditorState state = rendered(Engine::Flavour::plugIn, true);
    state.look.dragHighlight = true;
    return state;
}

EditorState previewPlaying() {
    EditorState state = rendered(Engine::Flavour::standalone, false);
    state.engine->preview.store(1);
    state.look.shownPlayhead = 0.41f;
    state.look.hover = 6;
    return state;
}

// Thirty seconds of slow chords with a little noise, made here so no file is needed.
tl::SourceRef thirtySecondSample() {
    auto source = std::make_shared<tl::Source>();
    source->name = "Harbour chords at dusk.wav";
    source->frames.resize(tl::maxSourceFrames);
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < source->frames.size(); ++i) {
        const double t = static_cast<double>(i) / tl::renderRate;
        // Each chord lasts 2.5 s and decays from its start. At t = 6 s the beat position is 1.0
        // and int(2.4) % 4 = 2, so f is 330 Hz; the pitches 110, 220, 330 and 440 repeat every 10
        // s.
        const double beat = std::fmod(t, 2.5);
        const double envelope = std::exp(-1.6 * beat) * (0.55 + 0.45 * std::sin(t * 0.21));
        const double f = 110.0 * (1 + static_cast<int>(t / 2.5) % 4);
        // Unsigned overflow wraps by definition, and the fixed start value gives the same noise in
        // every run. The upper 24 bits are scaled to 0..1 and then to about -0.02..0.02.
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.04;
        const double tone = envelope * (std::sin(2 * std::numbers::pi * f * t) +
                                        0.4 * std::sin(3 * std::numbers::pi * f * t));
        // The envelope stays at or below 1 and the two sines at or below 1.4, so the louder
        // channel keeps under 0.6 * 1.4 + 0.02 = 0.86 and does not clip.
        source->frames[i] = {static_cast<float>(0.6 * tone + hiss), static_cast<float>(0.5 * tone - hiss)};
    }
    if (!tl::analyseSource(*source)) throw std::runtime_error("the generated sample was refused");
    return source;
}

EditorState loadedSample() {
    EditorState state = rendered(Engine::Flavour::plugIn, true);
    tl::replaceSource(*state.engine, thirtySecondSample());
    waitForRender(*state.engine);
    state.look.status = "Loaded Harbour chords at dusk.wav";
    state.look.hover = 1;
    return state;
}

// The order here is the order of painting. Names are matched against the command line and become
// part of the file names, and morv-shot looks for "default" by name to paint it at double size.
constexpr StateEntry states[] = {
    {"default", defaultTexture}, {"standalone", standaloneLayout}, {"16-bars", sixteenBars},
    {"legacy", legacyTexture},   {"rendering", renderingTexture},  {"failed", failedRender},
    {"drag", dragHighlight},     {"preview", previewPlaying},      {"sample-30s", loadedSample},
};

}  // namespace

std::span<const StateEntry> editorStates() {
    return states;
}

}  // namespace shot
