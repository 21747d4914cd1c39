// The in-place text entry for the tempo and the seed: its box, first text and what a typed text
// means.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/control_id.h"
#include "engine/settings.h"

namespace morvwin {

inline constexpr int entryMaxCharacters = 16;   // the box's own limit
inline constexpr int entryReadCharacters = 49;  // what closing the box reads back

// The box's first text: the tempo as "%.2f" or the seed as "%u".
std::string entryInitialText(ControlId id, const tl::Settings& settings);

// The committed value for a typed text, or nothing when the text is refused. The text must be a
// plain decimal number: blanks (spaces, tabs) allowed on either side, an optional sign, then
// digits with at most one decimal point or comma. The tempo must lie in 40..300 and the seed
// must be a whole number in 1..999999. Parsing does not depend on the C locale.
std::optional<double> parseEntry(ControlId id, std::string_view text);
// The status message for a refused text.
const char* entryRefusal(ControlId id);

}  // namespace morvwin
