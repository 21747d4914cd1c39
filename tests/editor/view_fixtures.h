// Small sources, loops and snapshots for the editor tests, made in memory.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "engine/engine.h"

namespace morvwin::testing {

// A source whose frames are a slow sine of the given amplitude, left and right.
inline tl::SourceRef sineSource(std::size_t frames = 9600, float amplitude = 0.5f,
                                std::string name = "Test tone") {
    auto source = std::make_shared<tl::Source>();
    source->name = std::move(name);
    source->frames.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(0.01 * static_cast<double>(i)));
        source->frames[i] = {v, 0.5f * v};
    }
    return source;
}

inline tl::LoopRef loopFor(const tl::Settings& settings, tl::SourceRef source, std::uint64_t generation,
                           std::size_t frames = 9600) {
    auto loop = std::make_shared<tl::Loop>();
    loop->settings = settings;
    loop->source = std::move(source);
    loop->generation = generation;
    loop->frames.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(0.8 * std::sin(0.003 * static_cast<double>(i)));
        loop->frames[i] = {v, -v};
    }
    return loop;
}

// Settings with a stored section order, as the engine keeps them after an edit.
inline tl::Settings settingsWith(int bars, double tempo = 122.0) {
    tl::Settings settings;
    settings.barCount = bars;
    settings.tempo = tempo;
    settings.orderCount = bars;
    for (int j = 0; j < bars; ++j)
        settings.order[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>((j * 5 + 2) % bars);
    return settings;
}

// A snapshot whose loop was rendered from exactly these settings and source.
inline tl::ViewSnapshot currentView(const tl::Settings& settings, std::uint64_t generation = 7) {
    tl::ViewSnapshot view;
    view.settings = settings;
    view.source = sineSource();
    view.loop = loopFor(settings, view.source, generation);
    return view;
}

}  // namespace morvwin::testing
