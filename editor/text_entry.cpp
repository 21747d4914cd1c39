/*
 * Converts between the number behind a text box and its text. A typed text is first reduced to a
 * plain decimal with a point, then read as a double, then checked against the range of the
 * control; a failure at any step gives nothing. The functions that take an id treat any other than
 * the tempo as the seed.
 */
#include "editor/text_entry.h"

#include <charconv>
#include <cmath>

#include "engine/number_text.h"

namespace morvwin {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The number of a plain decimal text with a decimal point for the comma; empty for any other
// text (hexadecimal and exponent forms included).
std::string plainDecimal(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    std::string number;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        number.push_back(text.front());
        text.remove_prefix(1);
    }
    bool digits = false;
    bool separator = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
            number.push_back(c);
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
            number.push_back('.');
        } else {
            return {};
        }
    }
    // Without this flag a text such as "-" or "," would pass with no digit in it.
    return digits ? number : std::string{};
}

}  // namespace

std::string entryInitialText(ControlId id, const tl::Settings& settings) {
    if (id == control::tempo) return tl::fixedText(settings.tempo, 2);
    char text[16];
    // to_chars writes no terminating zero, so the string is built from the begin and end pointers.
    return {text, std::to_chars(text, text + sizeof text, settings.seed).ptr};
}

std::optional<double> parseEntry(ControlId id, std::string_view typed) {
    const std::string number = plainDecimal(typed);
    if (number.empty()) return std::nullopt;
    const std::optional<double> value = tl::readNumber(number);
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
