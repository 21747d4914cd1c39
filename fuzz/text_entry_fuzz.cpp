// Any bytes as a typed tempo and seed: the entry takes exactly the plain decimal numbers in range,
// with the value strtod gives in the "C" locale.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "editor/text_entry.h"

namespace {

// The text as strtod should see it when it is blanks, an optional sign, digits with at most one
// point or comma, and blanks; nothing otherwise.
std::optional<std::string> plainNumber(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    std::string number(text);
    const std::size_t body = number[0] == '+' || number[0] == '-' ? 1 : 0;
    if (number.find_first_not_of("0123456789.,", body) != std::string::npos) return std::nullopt;
    if (number.find_first_of("0123456789", body) == std::string::npos) return std::nullopt;
    const std::size_t separator = number.find_first_of(".,", body);
    if (separator != std::string::npos) {
        if (number.find_first_of(".,", separator + 1) != std::string::npos) return std::nullopt;
        number[separator] = '.';
    }
    return number;
}

bool inRange(morvwin::ControlId id, double value) {
    if (id == morvwin::control::tempo) return value >= 40.0 && value <= 300.0;
    return value >= 1.0 && value <= 999999.0 && std::floor(value) == value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> number = plainNumber(text);
    const double expected = number ? std::strtod(number->c_str(), nullptr) : 0.0;
    for (const morvwin::ControlId id : {morvwin::control::tempo, morvwin::control::seed}) {
        const std::optional<double> value = morvwin::parseEntry(id, text);
        const bool accepted = number && inRange(id, expected);
        if (value.has_value() != accepted) std::abort();
        if (value && std::memcmp(&*value, &expected, sizeof expected) != 0) std::abort();
    }
    return 0;
}
