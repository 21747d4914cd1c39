// A slow reader of leading numbers with exact arithmetic, written after the C standard's
// description of strtod in the "C" locale: the model the number reader is compared with where no
// trustworthy strtod is at hand (the Windows C libraries differ in hexadecimal rounding and in
// "nan(...)"). Natively its results are checked against the C library's strtod on the same texts.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace exact_number {

// A natural number as 32-bit limbs, lowest first, with no leading zero limb.
class Natural {
  public:
    explicit Natural(std::uint32_t value = 0) {
        if (value != 0) limbs.push_back(value);
    }

    bool isZero() const { return limbs.empty(); }

    std::size_t bitLength() const {
        if (limbs.empty()) return 0;
        std::size_t bits = 32 * (limbs.size() - 1);
        for (std::uint32_t top = limbs.back(); top != 0; top >>= 1) ++bits;
        return bits;
    }

    // this · factor + addend
    void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs.push_back(static_cast<std::uint32_t>(carry));
        trim();
    }

    Natural shiftedLeft(std::size_t bits) const {
        Natural out;
        if (isZero()) return out;
        out.limbs.assign(bits / 32, 0);
        const unsigned part = bits % 32;
        std::uint32_t carry = 0;
        for (const std::uint32_t limb : limbs) {
            out.limbs.push_back(part == 0 ? limb : (limb << part) | carry);
            carry = part == 0 ? 0 : limb >> (32 - part);
        }
        if (carry != 0) out.limbs.push_back(carry);
        return out;
    }

    friend int compare(const Natural& a, const Natural& b) {
        if (a.limbs.size() != b.limbs.size()) return a.limbs.size() < b.limbs.size() ? -1 : 1;
        for (std::size_t i = a.limbs.size(); i-- > 0;)
            if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
        return 0;
    }

    // this - other, for other ≤ this
    void subtract(const Natural& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs.size(); ++i) {
            std::int64_t d = std::int64_t{limbs[i]} - borrow - (i < other.limbs.size() ? other.limbs[i] : 0);
            borrow = d < 0 ? 1 : 0;
            limbs[i] = static_cast<std::uint32_t>(d + (borrow << 32));
        }
        trim();
    }

  private:
    void trim() {
        while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    }

    std::vector<std::uint32_t> limbs;
};

// The nearest double to numerator / denominator (both positive), ties to even, with subnormals.
inline double nearestDouble(const Natural& numerator, const Natural& denominator) {
    constexpr long long precision = std::numeric_limits<double>::digits;
    constexpr long long lowest = std::numeric_limits<double>::min_exponent - precision;  // -1074
    // The quotient n / (d · 2^e) in [2^52, 2^54) for the e this estimate gives, then moved down to
    // the subnormal range where needed.
    long long e = static_cast<long long>(numerator.bitLength()) -
                  static_cast<long long>(denominator.bitLength()) - precision;
    e = std::max(e, lowest);
    for (;;) {
        Natural n = e < 0 ? numerator.shiftedLeft(static_cast<std::size_t>(-e)) : numerator;
        const Natural d = e > 0 ? denominator.shiftedLeft(static_cast<std::size_t>(e)) : denominator;
        std::uint64_t quotient = 0;
        for (int bit = 55; bit >= 0; --bit) {
            const Natural part = d.shiftedLeft(static_cast<std::size_t>(bit));
            if (compare(n, part) >= 0) {
                n.subtract(part);
                quotient |= std::uint64_t{1} << bit;
            }
        }
        if (quotient >> precision != 0) {  // one bit too many: halve the scale
            ++e;
            continue;
        }
        const int half = compare(n.shiftedLeft(1), d);
        if (half > 0 || (half == 0 && (quotient & 1) != 0)) ++quotient;
        return std::ldexp(static_cast<double>(quotient), static_cast<int>(e));
    }
}

struct Reading {
    double value = 0.0;
    std::size_t length = 0;  // 0: no number
};

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline int digitValue(char c, int base) {
    int v = 99;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

inline bool startsWithWord(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = text[at + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != word[i]) return false;
    }
    return true;
}

// The number at the start of `text`, read as strtod reads it in the "C" locale.
inline Reading classicStrtod(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const double sign = negative ? -1.0 : 1.0;
    if (startsWithWord(text, at, "infinity")) return {sign * HUGE_VAL, at + 8};
    if (startsWithWord(text, at, "inf")) return {sign * HUGE_VAL, at + 3};
    if (startsWithWord(text, at, "nan")) {
        at += 3;
        std::size_t close = at;
        if (close < text.size() && text[close] == '(') {
            ++close;
            while (close < text.size() && (digitValue(text[close], 10) >= 0 || text[close] == '_' ||
                                           ((text[close] | 32) >= 'a' && (text[close] | 32) <= 'z')))
                ++close;
            if (close < text.size() && text[close] == ')') at = close + 1;
        }
        return {std::numeric_limits<double>::quiet_NaN(), at};
    }
    // The hexadecimal form needs a digit after "0x", directly or after the point.
    const bool hex = startsWithWord(text, at, "0x") &&
                     (at + 2 < text.size() &&
                      (digitValue(text[at + 2], 16) >= 0 ||
                       (text[at + 2] == '.' && at + 3 < text.size() && digitValue(text[at + 3], 16) >= 0)));
    const int base = hex ? 16 : 10;
    if (hex) at += 2;
    Natural digits;
    long long scale = 0;  // the digits' value is multiplied by base^scale (decimal) or 2^scale (hex)
    std::size_t seen = 0;
    std::size_t significant = 0;  // digits from the first nonzero one on
    bool point = false;
    for (; at < text.size(); ++at) {
        if (text[at] == '.' && !point) {
            point = true;
            continue;
        }
        const int v = digitValue(text[at], base);
        if (v < 0) break;
        ++seen;
        if (significant > 0 || v != 0) ++significant;
        digits.multiplyAdd(static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(v));
        if (point) scale -= hex ? 4 : 1;
    }
    if (seen == 0) return {};
    const char mark = hex ? 'p' : 'e';
    if (at < text.size() && (text[at] | 32) == mark) {
        std::size_t e = at + 1;
        bool down = false;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) down = text[e++] == '-';
        if (e < text.size() && digitValue(text[e], 10) >= 0) {
            long long exponent = 0;
            for (; e < text.size() && digitValue(text[e], 10) >= 0; ++e)
                exponent = std::min(exponent * 10 + (text[e] - '0'), 100'000'000LL);
            scale += down ? -exponent : exponent;
            at = e;
        }
    }
    if (digits.isZero()) return {sign * 0.0, at};
    // Far outside the range the value is infinity or zero whatever its digits: decide before
    // building huge powers. The value lies in [base^(order - 1), base^order) or the binary likewise.
    const long long order = hex ? static_cast<long long>(digits.bitLength()) + scale
                                : static_cast<long long>(significant) + scale;
    if (order > (hex ? 1025 : 310)) return {sign * HUGE_VAL, at};
    if (order < (hex ? -1076 : -324)) return {sign * 0.0, at};
    Natural numerator = digits;
    Natural denominator(1);
    if (hex) {
        if (scale > 0) numerator = numerator.shiftedLeft(static_cast<std::size_t>(scale));
        if (scale < 0) denominator = denominator.shiftedLeft(static_cast<std::size_t>(-scale));
    } else {
        Natural& scaled = scale > 0 ? numerator : denominator;
        for (long long i = 0; i < std::abs(scale); ++i) scaled.multiplyAdd(10, 0);
    }
    return {sign * nearestDouble(numerator, denominator), at};
}

// glibc before 2.41 rounds some hexadecimal texts with subnormal values one step towards zero: it
// looks at only some of the bits it shifts out (its bug 30220). True when strtod's `value` and
// `length` for `text` are such a result, where the model read `model`.
inline bool knownLibraryMisrounding(std::string_view text, double value, std::size_t length,
                                    const Reading& model) {
#if defined(__GLIBC__) && __GLIBC__ == 2 && __GLIBC_MINOR__ < 41
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    return startsWithWord(text, at, "0x") && length == model.length &&
           std::fabs(model.value) <= std::numeric_limits<double>::min() &&
           value == std::nextafter(model.value, 0.0);
#else
    (void)text, (void)value, (void)length, (void)model;
    return false;
#endif
}

}  // namespace exact_number
