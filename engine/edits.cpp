/*
 * Applies user changes to the texture held by the engine. An edit takes the engine lock, changes a
 * copy of the settings and source and passes it to commitEdit, which checks it, updates the undo
 * history, installs the copy and wakes the worker with a higher requested generation. undo puts
 * the newest history entry back directly, with the same signal. The functions on Settings or
 * Texture take no lock and change the caller's object.
 */
#include "engine/edits.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/patterns.h"

namespace tl {
namespace {

constexpr std::uint32_t maxSeed = 999999;

bool isStyle(std::int32_t style) {
    return static_cast<std::uint32_t>(style) < static_cast<std::uint32_t>(styleCount);
}

bool isBit(std::uint32_t mask, int bit) {
    return (mask >> bit) & 1u;
}

// A new source or length splits the source again: no stored order, no locks, no bar variations.
void resplitSections(Settings& settings) {
    settings.orderCount = 0;
    settings.mapped = 1;
    settings.barLocks = 0;
    settings.barSeeds.fill(0);
}

void setBarCount(Settings& settings, std::int32_t bars) {
    // Choosing the current length again keeps the order, locks and bar variations.
    if (bars == settings.barCount) return;
    settings.barCount = bars;
    resplitSections(settings);
}

void varyBar(Settings& settings, int bar, std::uint32_t value) {
    if (!isBit(settings.barLocks, bar)) settings.barSeeds[static_cast<std::size_t>(bar)] = value;
}

// A locked bar keeps its pattern across seed changes, so it takes the current seed as its own.
void toggleBarLock(Settings& settings, int bar) {
    std::uint32_t& barSeed = settings.barSeeds[static_cast<std::size_t>(bar)];
    // Zero stands for a bar without a seed of its own. Unlocking leaves the stored seed in place.
    if (!isBit(settings.barLocks, bar) && barSeed == 0) barSeed = settings.seed;
    settings.barLocks ^= 1u << bar;
}

// Ignores the dial's lock, unlike loadStyleDefaults and shuffleDials, which skip locked dials.
void resetDial(Settings& settings, int dial) {
    if (!isStyle(settings.style)) return;
    settings.dials[static_cast<std::size_t>(dial)] =
        styleDefaults[static_cast<std::size_t>(settings.style)][static_cast<std::size_t>(dial)];
}

// The offset of `id` within [first, first + count), or -1.
int indexIn(std::int32_t id, std::int32_t first, std::int32_t count) {
    return id >= first && id < first + count ? id - first : -1;
}

std::uint32_t drawValue(std::uint32_t& randomState, std::uint32_t avoid) {
    std::uint32_t state = randomState;
    std::uint32_t value;
    do {
        state += GOLDEN;
        // The result lies in 1..999999: a remainder of 0 gives 1 and 999998 gives 999999. A value
        // equal to avoid is drawn again, so the state may advance more than once.
        value = mix32(state) % maxSeed + 1;
    } while (value == avoid);
    randomState = state;
    return value;
}

Texture currentTexture(const Engine& engine) {
    return {engine.settings, engine.source};
}

}  // namespace

bool commitEdit(Engine& engine, const Texture& candidate, bool pushHistory) {
    if (!candidate.source || !isValid(candidate.settings)) return false;
    if (candidate.source != engine.source) {
        engine.history.clear();  // a new sample cannot be undone
    } else if (pushHistory) {
        while (engine.history.size() >= maxHistoryEntries) engine.history.erase(engine.history.begin());
        // Must run before the assignments below, as it saves the texture they overwrite.
        engine.history.push_back(currentTexture(engine));
    }
    engine.settings = candidate.settings;
    engine.source = candidate.source;
    engine.renderFailed = false;
    // Raised before the notification, so the woken worker finds the new number.
    engine.requestedGeneration.fetch_add(1);
    engine.wake.notify_all();
    return true;
}

void setTextValue(Engine& engine, TextField field, double value) {
    const std::lock_guard guard(engine.lock);
    Texture copy = currentTexture(engine);
    if (field == TextField::tempo) {
        // Rounds to hundredths: 120.456 becomes 12046 and then 120.46.
        copy.settings.tempo = std::round(value * 100.0) * 0.01;
        copy.settings.syncToHost = 0;
    } else {
        // The negated form refuses NaN too, and the cast below needs a value within range.
        if (!(value >= 1.0 && value <= maxSeed && value == std::floor(value))) return;
        setSeed(copy.settings, static_cast<std::uint32_t>(value));
    }
    commitEdit(engine, copy, true);
}

// With pushHistory false the value is installed without an undo step of its own, so undo returns
// to the last recorded texture.
void setDialValue(Engine& engine, int dial, float value, bool pushHistory) {
    if (dial < 0 || dial >= dialCount) return;
    const std::lock_guard guard(engine.lock);
    Texture copy = currentTexture(engine);
    copy.settings.dials[static_cast<std::size_t>(dial)] = value;
    commitEdit(engine, copy, pushHistory);
}

void runCommand(Engine& engine, std::int32_t id, std::uint32_t& randomState, const Settings& editorCopy) {
    const std::lock_guard guard(engine.lock);
    Texture copy = currentTexture(engine);
    // The value is drawn for every command, so randomState advances even where the command does
    // not use it.
    applyCommand(copy, id, drawValue(randomState, editorCopy.seed));
    commitEdit(engine, copy, true);
}

void applyCommand(Texture& texture, std::int32_t id, std::uint32_t value) {
    Settings& settings = texture.settings;
    // Limits the bar ids to bars that exist: with 4 bars, ids 80 to 83 and 100 to 103 are
    // accepted.
    const std::int32_t bars = std::clamp(settings.barCount, 0, maxBars);
    int index;
    if (id == command::builtInSample) {
        texture.source = builtInSource();
        resplitSections(settings);
    } else if (id == command::hostSync) {
        settings.syncToHost = settings.syncToHost ? 0 : 1;
    } else if (id == command::shuffleDials) {
        shuffleDials(settings, value);
    } else if (id == command::resetDials) {
        loadStyleDefaults(settings, settings.style);
    } else if (id == command::vortel) {
        reshuffleSections(settings, value);
    } else if ((index = indexIn(id, command::firstStyle, styleCount)) >= 0) {
        loadStyleDefaults(settings, index);
    } else if ((index = indexIn(id, command::firstLength, 5)) >= 0) {
        setBarCount(settings, 1 << index);
    } else if ((index = indexIn(id, command::firstDialReset, dialCount)) >= 0) {
        resetDial(settings, index);
    } else if ((index = indexIn(id, command::firstDialLock, dialCount)) >= 0) {
        settings.dialLocks ^= 1u << index;
    } else if ((index = indexIn(id, command::firstBarBody, bars)) >= 0) {
        varyBar(settings, index, value);
    } else if ((index = indexIn(id, command::firstBarHeader, bars)) >= 0) {
        toggleBarLock(settings, index);
    }
}

void replaceSource(Engine& engine, SourceRef source) {
    const std::lock_guard guard(engine.lock);
    Texture copy = currentTexture(engine);
    copy.source = std::move(source);
    resplitSections(copy.settings);
    commitEdit(engine, copy, true);
}

bool undo(Engine& engine) {
    const std::lock_guard guard(engine.lock);
    if (engine.history.empty()) return false;
    // Replaces the current texture without recording it, so an undo cannot itself be undone.
    engine.settings = engine.history.back().settings;
    engine.source = std::move(engine.history.back().source);
    engine.history.pop_back();
    engine.renderFailed = false;
    engine.requestedGeneration.fetch_add(1);
    engine.wake.notify_all();
    return true;
}

void loadStyleDefaults(Settings& settings, std::int32_t style) {
    if (!isStyle(style)) return;
    settings.style = style;
    const DialValues& defaults = styleDefaults[static_cast<std::size_t>(style)];
    for (int d = 0; d < dialCount; ++d)
        if (!isBit(settings.dialLocks, d))
            settings.dials[static_cast<std::size_t>(d)] = defaults[static_cast<std::size_t>(d)];
}

void shuffleDials(Settings& settings, std::uint32_t value) {
    if (!isStyle(settings.style)) return;
    const DialValues& defaults = styleDefaults[static_cast<std::size_t>(settings.style)];
    // x is a running state, so the same value, style and locks give the same unlocked dials.
    // Locked dials draw nothing, which shifts the draws of the dials after them.
    std::uint32_t x = value;
    for (int d = 0; d < dialCount; ++d) {
        if (isBit(settings.dialLocks, d)) continue;
        float& dial = settings.dials[static_cast<std::size_t>(d)];
        if (d != static_cast<int>(Dial::Pitch)) {
            x += GOLDEN;
            // Spreads around the style's default, not the current value, so repeated shuffles do
            // not drift. A draw of 0.75 adds 0.13; a default of 0.95 then gives 1.08, clamped to
            // 1.
            const float spread = (2.0f * unitRandom(x) - 1.0f) * 0.26f;
            dial = std::clamp(defaults[static_cast<std::size_t>(d)] + spread, 0.0f, 1.0f);
            continue;
        }
        // Pitch mostly stays untransposed, otherwise it jumps a whole octave down or up.
        const std::uint32_t r = x + GOLDEN;
        if (unitRandom(r) < 0.72) {
            dial = 0.5f;
            x = r;
        } else {
            // Steps past r, already used for the first test, so the choice between down and up
            // gets a draw of its own.
            x += 2u * GOLDEN;
            dial = unitRandom(x) < 0.5f ? 0.0f : 1.0f;
        }
    }
}

}  // namespace tl
