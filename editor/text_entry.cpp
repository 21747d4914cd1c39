#include "editor/text_entry.h"

#include <charconv>
#include <cmath>

#include "engine/number_text.h"

namespace morvwin {

std::string entryInitialText(ControlId id, const tl::Settings& settings) {
    if (id == control::tempo) return tl::fixedText(settings.tempo, 2);
    char text[16];
    return {text, std::to_chars(text, text + sizeof text, settings.seed).ptr};
}

std::optional<double> parseEntry(ControlId id, std::string_view typed) {
    std::string text(typed);
    for (char& c : text)
        if (c == ',') c = '.';
    const std::optional<double> value = tl::readNumber(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    if (id == control::tempo) {
        if (*value < 40.0 || *value > 300.0) return std::nullopt;
    } else if (*value < 1.0 || *value > 999999.0 || std::floor(*value) != *value) {
        return std::nullopt;
    }
    return value;
}

const char* entryRefusal(ControlId id) {
    return id == control::tempo ? "Choose 40 to 300 BPM." : "Use a seed from 1 to 999999.";
}

}  // namespace morvwin
