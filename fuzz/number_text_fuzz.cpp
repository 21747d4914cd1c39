// Any bytes as a text: the number reader reads it as strtod and strtoll do in the "C" locale, and
// the fixed-point writer prints what snprintf prints. Any difference stops the run.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/number_text.h"
#include "tests/engine/exact_number.h"

namespace {

bool same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkLeadingNumber(const std::string& text) {
    const tl::LeadingNumber number = tl::readLeadingNumber(text);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    const auto length = static_cast<std::size_t>(end - text.c_str());
    if (number.length != length || (length > 0 && !same(number.value, value))) {
        // glibc's own known misrounding is no difference of the reader: there it must agree with
        // the exact model.
        const exact_number::Reading model = exact_number::classicStrtod(text);
        if (!exact_number::knownLibraryMisrounding(text, value, length, model) ||
            number.length != model.length || !same(number.value, model.value))
            std::abort();
    }
    const std::optional<double> whole = tl::readNumber(text);
    if (whole.has_value() != (number.length > 0 && number.length == text.size())) std::abort();
    if (whole && !same(*whole, number.value)) std::abort();
}

void checkInteger(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    const bool whole = end != text.c_str() && end == text.c_str() + text.size() && errno != ERANGE;
    const std::optional<long long> integer = tl::readInteger(text);
    if (integer.has_value() != whole || (integer && *integer != value)) std::abort();
}

void checkFixed(double value, int decimals, std::size_t capacity) {
    if (!std::isfinite(value)) return;
    char printed[400];
    std::snprintf(printed, sizeof printed, "%.*f", decimals, value);
    if (tl::fixedText(value, decimals) != printed) std::abort();
    char text[64];
    const bool fits = tl::writeFixed(text, capacity, value, decimals);
    if (fits != (std::strlen(printed) < capacity)) std::abort();
    if (capacity > 0 && std::strcmp(text, fits ? printed : "") != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkLeadingNumber(text);
    checkInteger(text);
    checkFixed(tl::readLeadingNumber(text).value, static_cast<int>(size % 8), size % 64);
    return 0;
}
