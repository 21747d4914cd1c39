// Every user change to a texture, with undo. Each operation takes the engine lock itself, works on
// a copy of the current texture and installs it only when the copy is valid.
#pragma once

#include <cstdint>

#include "engine/texture.h"

namespace tl {

class Engine;

inline constexpr std::size_t maxHistoryEntries = 32;

// The editor's control numbers that `applyCommand` understands.
namespace command {
inline constexpr std::int32_t builtInSample = 2;
inline constexpr std::int32_t hostSync = 4;
inline constexpr std::int32_t shuffleDials = 9;
inline constexpr std::int32_t resetDials = 10;
inline constexpr std::int32_t vortel = 15;
inline constexpr std::int32_t firstStyle = 20;       // 20..23: style id - 20
inline constexpr std::int32_t firstLength = 30;      // 30..34: 2^(id - 30) bars
inline constexpr std::int32_t firstDialReset = 40;   // 40..51: dial id - 40 to its default
inline constexpr std::int32_t firstDialLock = 60;    // 60..71: lock of dial id - 60
inline constexpr std::int32_t firstBarBody = 80;     // 80..: vary bar id - 80
inline constexpr std::int32_t firstBarHeader = 100;  // 100..: lock of bar id - 100
}  // namespace command

enum class TextField { tempo, seed };

// The common tail of every edit; the caller holds `engine.lock`. Drops an invalid candidate or one
// without a source and answers false. With `pushHistory`, records the current texture (or clears
// the history when the source changes). Then installs the candidate and wakes the worker.
bool commitEdit(Engine& engine, const Texture& candidate, bool pushHistory);

// A typed tempo (stored to hundredths, switching host sync off) or a typed seed.
void setTextValue(Engine& engine, TextField field, double value);
void setDialValue(Engine& engine, int dial, float value, bool pushHistory);

// Draws a fresh value from the editor's `randomState` (never equal to `editorCopy.seed`), applies
// the command to a copy of the current texture and commits it with history.
void runCommand(Engine& engine, std::int32_t id, std::uint32_t& randomState, const Settings& editorCopy);
// Changes `texture` in place; ids outside the command table change nothing.
void applyCommand(Texture& texture, std::int32_t id, std::uint32_t value);

// Installs a newly loaded, analysed source; the history is cleared because the source changes.
void replaceSource(Engine& engine, SourceRef source);
// Restores the newest history entry; false when the history was empty.
bool undo(Engine& engine);

void shuffleDials(Settings& settings, std::uint32_t value);
void loadStyleDefaults(Settings& settings, std::int32_t style);

}  // namespace tl
