#include "engine/number_text.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tl {
namespace {

constexpr int maxDecimals = 40;

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isHexDigit(char c) {
    return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f');
}

// "0x" followed by a hexadecimal digit, or by a point and one, starts the hexadecimal form;
// anything else after "0x" leaves the plain number 0.
bool hexadecimalAhead(const char* at, const char* end) {
    if (end - at < 3 || at[0] != '0' || lower(at[1]) != 'x') return false;
    return isHexDigit(at[2]) || (at[2] == '.' && end - at >= 4 && isHexDigit(at[3]));
}

// Whether a number too far out of range for a double was too large rather than too small: its
// first significant digit, moved by the exponent, lies above the point. A hexadecimal digit counts
// four binary places against the binary exponent.
bool beyondLargest(std::string_view number, bool hexadecimal) {
    const char mark = hexadecimal ? 'p' : 'e';
    long long order = 0;
    bool point = false, significant = false;
    std::size_t i = 0;
    for (; i < number.size() && lower(number[i]) != mark; ++i) {
        if (number[i] == '.') {
            point = true;
        } else if (significant || number[i] != '0') {
            significant = true;
            if (!point) ++order;
        } else if (point) {
            --order;
        }
    }
    long long exponent = 0;
    bool negative = false;
    if (i < number.size()) ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
    return (hexadecimal ? 4 : 1) * order + (negative ? -exponent : exponent) > 0;
}

}  // namespace

LeadingNumber readLeadingNumber(std::string_view text) {
    const char* const start = text.data();
    const char* const end = start + text.size();
    const char* at = start;
    while (at != end && isBlank(*at)) ++at;
    bool negative = false;
    if (at != end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    // from_chars takes a minus sign of its own, which strtod would not read after the first sign.
    if (at == end || *at == '+' || *at == '-') return {};
    const bool hexadecimal = hexadecimalAhead(at, end);
    const char* const digits = hexadecimal ? at + 2 : at;
    double magnitude = 0.0;
    const auto [stop, error] = std::from_chars(
        digits, end, magnitude, hexadecimal ? std::chars_format::hex : std::chars_format::general);
    if (stop == digits) return {};
    if (error == std::errc::result_out_of_range)
        magnitude = beyondLargest({digits, static_cast<std::size_t>(stop - digits)}, hexadecimal)
                        ? std::numeric_limits<double>::infinity()
                        : 0.0;
    return {negative ? -magnitude : magnitude, static_cast<std::size_t>(stop - start)};
}

std::optional<double> readNumber(std::string_view text) {
    const LeadingNumber number = readLeadingNumber(text);
    if (number.length == 0 || number.length != text.size()) return std::nullopt;
    return number.value;
}

std::optional<long long> readInteger(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at != end && isBlank(*at)) ++at;
    // from_chars reads a minus sign itself but no plus sign.
    const char* digits = at;
    if (at != end && (*at == '+' || *at == '-')) ++digits;
    if (at != end && *at == '+') ++at;
    if (digits == end || !isDigit(*digits)) return std::nullopt;
    long long value = 0;
    const auto [stop, error] = std::from_chars(at, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

bool writeFixed(char* text, std::size_t capacity, double value, int decimals) {
    if (capacity == 0) return false;
    const auto [stop, error] = std::to_chars(text, text + capacity - 1, value, std::chars_format::fixed,
                                             std::clamp(decimals, 0, maxDecimals));
    if (error != std::errc()) {
        text[0] = '\0';
        return false;
    }
    *stop = '\0';
    return true;
}

std::string fixedText(double value, int decimals) {
    char text[312 + maxDecimals + 8];  // the largest double has 309 digits before the point
    writeFixed(text, sizeof text, value, decimals);
    return text;
}

}  // namespace tl
