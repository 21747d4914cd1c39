// What a failed operation must leave untouched in an engine, captured for comparison. Free of
// test-framework code so that the fuzz targets can use it too.
#pragma once

#include <cstring>

#include "engine/engine.h"

namespace testing_runtime {

inline bool sameSettings(const tl::Settings& a, const tl::Settings& b) {
    // Tempo and dials are compared by their bytes, so a NaN equals itself and 0.0 differs from
    // -0.0. Going member by member keeps padding in Settings out of the result, but a new setting
    // has to be added here too.
    return a.style == b.style && a.barCount == b.barCount &&
           std::memcmp(&a.tempo, &b.tempo, sizeof a.tempo) == 0 && a.seed == b.seed &&
           a.dialLocks == b.dialLocks && a.barLocks == b.barLocks &&
           std::memcmp(a.dials.data(), b.dials.data(), sizeof a.dials) == 0 && a.barSeeds == b.barSeeds &&
           a.syncToHost == b.syncToHost && a.mapped == b.mapped && a.order == b.order &&
           a.orderCount == b.orderCount;
}

// Everything a state load may change.
struct Image {
    tl::Settings settings;
    tl::SourceRef source;
    // Holding a reference keeps the loop alive as long as the image exists, so an equal address
    // cannot belong to a later loop; slot below is a bare address and keeps nothing alive.
    tl::LoopRef loop;
    std::size_t history;
    std::uint64_t requested, rendered;
    bool failed;
    double mix, output, hostPlay, bypass;
    std::uint8_t preview, resetRequested;
    const tl::Loop* slot;

    bool operator==(const Image& o) const {
        return sameSettings(settings, o.settings) && source == o.source && loop == o.loop &&
               history == o.history && requested == o.requested && rendered == o.rendered &&
               failed == o.failed && mix == o.mix && output == o.output && hostPlay == o.hostPlay &&
               bypass == o.bypass && preview == o.preview && resetRequested == o.resetRequested &&
               slot == o.slot;
    }
};

inline Image imageOf(const tl::Engine& engine) {
    // The lock makes the settings, source, loop and history belong to one moment; the atomics are
    // loaded one after another. The values must follow the declaration order of Image, since
    // swapped neighbours of the same type would still compile.
    const std::lock_guard guard(engine.lock);
    return {engine.settings,
            engine.source,
            engine.currentLoop,
            engine.history.size(),
            engine.requestedGeneration.load(),
            engine.renderedGeneration,
            engine.renderFailed,
            engine.mix.load(),
            engine.output.load(),
            engine.hostPlay.load(),
            engine.bypass.load(),
            engine.preview.load(),
            engine.resetRequested.load(),
            engine.loopSlot.load()};
}

}  // namespace testing_runtime
