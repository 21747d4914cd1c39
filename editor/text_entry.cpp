#include "editor/text_entry.h"

#include <charconv>
#include <cmath>

namespace morvwin {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool startsWithHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// The number strtod would read when it reads the whole text: leading blanks, an optional sign,
// decimal or hexadecimal digits.
std::optional<double> wholeNumber(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    text.remove_prefix(start);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    std::chars_format format = std::chars_format::general;
    if (startsWithHexPrefix(text)) {
        text.remove_prefix(2);
        format = std::chars_format::hex;
        if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

std::string entryInitialText(ControlId id, const tl::Settings& settings) {
    char text[64];
    const auto result = id == control::tempo ? std::to_chars(text, text + sizeof text, settings.tempo,
                                                             std::chars_format::fixed, 2)
                                             : std::to_chars(text, text + sizeof text, settings.seed);
    return {text, result.ptr};
}

std::optional<double> parseEntry(ControlId id, std::string_view typed) {
    std::string text(typed);
    for (char& c : text)
        if (c == ',') c = '.';
    const std::optional<double> value = wholeNumber(text);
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
