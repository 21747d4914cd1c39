#include "engine/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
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

int hexValue(char c) {
    return isDigit(c) ? c - '0' : lower(c) - 'a' + 10;
}

// Exponents beyond this magnitude are out of every double's range, whatever digits precede them;
// reading saturates there, so that no exponent text can overflow the sums below.
constexpr long long exponentLimit = 1'000'000'000'000LL;

// The decimal digits of an exponent at `at`, after an optional sign; `at` moves past them only
// when there is at least one digit.
std::optional<long long> readExponent(const char*& at, const char* end) {
    const char* digits = at;
    bool negative = false;
    if (digits != end && (*digits == '+' || *digits == '-')) negative = *digits++ == '-';
    if (digits == end || !isDigit(*digits)) return std::nullopt;
    long long exponent = 0;
    for (; digits != end && isDigit(*digits); ++digits)
        exponent = std::min(exponent * 10 + (*digits - '0'), exponentLimit);
    at = digits;
    return negative ? -exponent : exponent;
}

// The place of the smallest subnormal, 2^-1074.
constexpr int lowestBit = std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits;

// bits · 2^exponent rounded once to the nearest double, ties to even; `sticky` stands for nonzero
// bits below the lowest of `bits`. Subnormal results keep fewer bits, so the rounding point moves.
double roundedBinary(std::uint64_t bits, bool sticky, long long exponent) {
    if (bits == 0) return 0.0;
    const auto width = static_cast<long long>(std::bit_width(bits));
    const long long top = exponent + width - 1;  // the value lies in [2^top, 2^(top + 1))
    if (top > std::numeric_limits<double>::max_exponent - 1) return std::numeric_limits<double>::infinity();
    const long long kept = std::min<long long>(std::numeric_limits<double>::digits, top - lowestBit + 1);
    if (kept < 0) return 0.0;  // below half the smallest subnormal
    const long long dropped = width - kept;
    if (dropped <= 0) return std::ldexp(static_cast<double>(bits), static_cast<int>(exponent));
    const std::uint64_t below = dropped >= 64 ? bits : bits & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    std::uint64_t rounded = dropped >= 64 ? 0 : bits >> dropped;
    if (below > half || (below == half && (sticky || (rounded & 1) != 0))) ++rounded;
    return std::ldexp(static_cast<double>(rounded), static_cast<int>(exponent + dropped));
}

struct Magnitude {
    double value;
    const char* stop;
};

// Hexadecimal digits with an optional point, then an optional binary exponent "p" that counts only
// when decimal digits follow its optional sign. The first 16 significant digits are kept exactly;
// later ones only tell whether anything nonzero was cut off, so the value is rounded once.
Magnitude readHexadecimal(const char* at, const char* end) {
    std::uint64_t bits = 0;
    bool sticky = false, point = false;
    long long exponent = 0;
    for (; at != end && (isHexDigit(*at) || (*at == '.' && !point)); ++at) {
        if (*at == '.') {
            point = true;
        } else if (bits >> 60 == 0) {
            bits = bits << 4 | static_cast<std::uint64_t>(hexValue(*at));
            if (point) exponent -= 4;
        } else {
            sticky = sticky || *at != '0';
            if (!point) exponent += 4;
        }
    }
    if (at != end && lower(*at) == 'p') {
        const char* afterMark = at + 1;
        if (const std::optional<long long> binary = readExponent(afterMark, end)) {
            exponent += *binary;
            at = afterMark;
        }
    }
    return {roundedBinary(bits, sticky, exponent), at};
}

// Whether a decimal number too far out of range for a double was too large rather than too small:
// its first significant digit, moved by the exponent, lies above the point.
bool beyondLargest(std::string_view number) {
    long long order = 0;
    bool point = false, significant = false;
    const char* at = number.data();
    const char* const end = at + number.size();
    for (; at != end && lower(*at) != 'e'; ++at) {
        if (*at == '.') {
            point = true;
        } else if (significant || *at != '0') {
            significant = true;
            if (!point) ++order;
        } else if (point) {
            --order;
        }
    }
    long long exponent = 0;
    if (at != end) {
        ++at;
        exponent = readExponent(at, end).value_or(0);
    }
    return order + exponent > 0;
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
    Magnitude magnitude{};
    if (hexadecimalAhead(at, end)) {
        // The library's hexadecimal from_chars reads "p+-1" as an exponent, which strtod does not.
        magnitude = readHexadecimal(at + 2, end);
    } else {
        const auto [stop, error] = std::from_chars(at, end, magnitude.value, std::chars_format::general);
        if (stop == at) return {};
        magnitude.stop = stop;
        if (error == std::errc::result_out_of_range)
            magnitude.value = beyondLargest({at, static_cast<std::size_t>(stop - at)})
                                  ? std::numeric_limits<double>::infinity()
                                  : 0.0;
    }
    return {negative ? -magnitude.value : magnitude.value, static_cast<std::size_t>(magnitude.stop - start)};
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
