// Numbers read from and written into texts in the classic form, with a decimal point and no
// grouping, whatever locale the process has set: a host may switch the C library to one with a
// decimal comma for its own windows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tl {

struct LeadingNumber {
    double value = 0.0;
    std::size_t length = 0;  // characters read, blanks before the number included; 0 when none
};

// The number at the start of `text` as strtod reads it in the "C" locale: blanks skipped, an
// optional sign, decimal digits with an optional point and exponent, "0x" hexadecimal digits
// with an optional binary exponent, "inf", "infinity" or "nan". Too large a magnitude gives
// infinity and too small a one zero, both with the number's sign.
LeadingNumber readLeadingNumber(std::string_view text);

// The number when it takes up the whole text (blanks before it allowed, as above).
std::optional<double> readNumber(std::string_view text);

// A whole decimal number taking up the whole text, as strtol reads it in base 10 (blanks before
// it and a sign allowed); nothing when anything else follows or the value does not fit.
std::optional<long long> readInteger(std::string_view text);

// What "%.*f" prints for `value` with `decimals` digits (0..40) in the "C" locale, written
// zero-terminated into `text`; false, with `text` empty, when it does not fit into `capacity`.
bool writeFixed(char* text, std::size_t capacity, double value, int decimals);

// The same as a string.
std::string fixedText(double value, int decimals);

}  // namespace tl
