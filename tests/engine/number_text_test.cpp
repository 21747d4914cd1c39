// Numbers read from and written into texts, in the classic locale and in one with a decimal comma.
#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/patterns.h"
#include "tests/comma_locale.h"

namespace {

using testing_locale::LocaleScope;
using testing_locale::NumberLocale;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Equal including the sign of zero; any NaN equals any NaN.
bool sameNumber(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class NumberText : public ::testing::Test, public testing_locale::InLocale {
  protected:
    void SetUp() override { ASSERT_TRUE(localeSet()); }
};

struct LeadingCase {
    std::string text;
    double value;
    std::size_t length;  // 0: no number
};

std::vector<LeadingCase> leadingCases() {
    std::vector<LeadingCase> cases = {
        {"28.3", 28.3, 4},
        {"-4.32", -4.32, 5},
        {"  75.5", 75.5, 6},
        {"\t\n+3 dB", 3.0, 4},
        {"25%", 25.0, 2},
        {"28,3", 28.0, 2},
        {"1e3x", 1000.0, 3},
        {"1E-2", 0.01, 4},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {".5", 0.5, 2},
        {"5.", 5.0, 2},
        {"-0", -0.0, 2},
        {"0x10", 16.0, 4},
        {"-0x1.8p1", -3.0, 8},
        {"0X.8", 0.5, 4},
        {"0x", 0.0, 1},
        {"0xg", 0.0, 1},
        {"0x-1", 0.0, 1},
        {"inf", inf, 3},
        {"-Infinity", -inf, 9},
        {"infinit", inf, 3},
        {"nan", nan, 3},
        {"NAN(12)", nan, 7},
        {"1e999", inf, 5},
        {"-1e999", -inf, 6},
        {"1e-999", 0.0, 6},
        {"-1e-999", -0.0, 7},
        {"0x1p99999", inf, 9},
        {"0x1p-99999", 0.0, 10},
        {"4.9e-324", std::numeric_limits<double>::denorm_min(), 8},
        {"1.7976931348623157e308", std::numeric_limits<double>::max(), 22},
        {".", 0.0, 0},
        {"-", 0.0, 0},
        {"+-5", 0.0, 0},
        {"--5", 0.0, 0},
        {"- 5", 0.0, 0},
        {"", 0.0, 0},
        {"   ", 0.0, 0},
        {"loud", 0.0, 0},
        {",5", 0.0, 0},
    };
    // Out of range by the position of the first digit rather than by the exponent.
    const std::string zeros(400, '0');
    cases.push_back({"0." + zeros + "1", 0.0, 403});
    cases.push_back({"1" + zeros + "e-10", inf, 405});
    cases.push_back({"-1" + zeros, -inf, 402});
    cases.push_back({"0.000" + zeros + "1e700", 1e296, 410});
    return cases;
}

TEST_P(NumberText, LeadingNumbersAreReadAsInTheClassicLocale) {
    for (const LeadingCase& c : leadingCases()) {
        const tl::LeadingNumber number = tl::readLeadingNumber(c.text);
        EXPECT_EQ(number.length, c.length) << c.text;
        if (c.length > 0) {
            EXPECT_TRUE(sameNumber(number.value, c.value)) << c.text << " gave " << number.value;
        }
    }
}

#ifndef _WIN32
// glibc's strtod in the "C" locale is the model; this C library's reads hexadecimal and infinity
// texts as the standard says, which not every one does.
TEST_P(NumberText, LeadingNumbersAgreeWithTheClassicStrtod) {
    std::vector<std::string> texts;
    for (const LeadingCase& c : leadingCases()) texts.push_back(c.text);
    std::vector<tl::LeadingNumber> expected;
    {
        const LocaleScope classic(NumberLocale::classic);
        static const char* const patterns[] = {"%.17g", "%.3f", "%.6e", "%a", "%.1f xyz", "  %.9g"};
        for (std::uint32_t i = 0; i < 20000; ++i) {
            const std::uint32_t h = tl::mix32(i);
            const std::uint64_t bits = (static_cast<std::uint64_t>(h) << 32) | tl::mix32(h ^ 0x5bd1e995u);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            if (h % 7 != 0) value = static_cast<double>(h % 100000) / 1000.0 - 50.0;
            char text[64];
            std::snprintf(text, sizeof text, patterns[h % 6], value);
            texts.push_back(text);
        }
        for (const std::string& text : texts) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            expected.push_back({value, static_cast<std::size_t>(end - text.c_str())});
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const tl::LeadingNumber number = tl::readLeadingNumber(texts[i]);
        ASSERT_EQ(number.length, expected[i].length) << texts[i];
        if (number.length > 0) {
            ASSERT_TRUE(sameNumber(number.value, expected[i].value)) << texts[i];
        }
    }
}
#endif

TEST_P(NumberText, WholeNumbersAndIntegers) {
    const struct {
        const char* text;
        bool valid;
        double value;
    } numbers[] = {
        {"120.5", true, 120.5}, {" 120", true, 120.0}, {"99.999", true, 99.999}, {"1e2", true, 100.0},
        {"12.5", true, 12.5},   {"120.5 ", false, 0},  {"120,5", false, 0},      {"", false, 0},
        {"bpm", false, 0},      {"1e999", true, inf},  {"-", false, 0},
    };
    for (const auto& c : numbers) {
        const std::optional<double> v = tl::readNumber(c.text);
        EXPECT_EQ(v.has_value(), c.valid) << c.text;
        if (v && c.valid) {
            EXPECT_TRUE(sameNumber(*v, c.value)) << c.text;
        }
    }
    const struct {
        const char* text;
        bool valid;
        long long value;
    } integers[] = {
        {"42", true, 42},
        {"+7", true, 7},
        {" -12", true, -12},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"9223372036854775808", false, 0},
        {"12.5", false, 0},
        {"1 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"- 1", false, 0},
        {"0x10", false, 0},
    };
    for (const auto& c : integers) {
        const std::optional<long long> v = tl::readInteger(c.text);
        EXPECT_EQ(v.has_value(), c.valid) << c.text;
        if (v && c.valid) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

TEST_P(NumberText, FixedTextsEqualTheClassicPrintf) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  0.375,
                                  2.5,
                                  -2.5,
                                  0.5,
                                  1.5,
                                  1e-9,
                                  -1e-9,
                                  28.3,
                                  -4.32,
                                  99.995,
                                  122.0,
                                  1e21,
                                  123456.789,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min()};
    for (std::uint32_t i = 0; i < 4000; ++i) {
        const std::uint32_t h = tl::mix32(i + 77);
        const double magnitude = std::pow(10.0, static_cast<double>(h % 13) - 4.0);
        values.push_back((tl::unitRandom(h) - 0.5f) * magnitude);
        values.push_back(static_cast<double>(h % 200000) / 1000.0 - 100.0);  // three-decimal texts
        values.push_back(static_cast<double>(h % 20000) / 200.0);            // halves of hundredths
    }
    constexpr int digitCounts[] = {0, 1, 2, 3, 6};
    // What printf's "%.*f" gives in the "C" locale, for every value and number of digits.
    std::vector<std::string> expected;
    {
        const LocaleScope classic(NumberLocale::classic);
        for (const double v : values)
            for (const int decimals : digitCounts) {
                char text[400];
                std::snprintf(text, sizeof text, "%.*f", decimals, v);
                expected.push_back(text);
            }
    }
    std::size_t next = 0;
    for (const double v : values)
        for (const int decimals : digitCounts) {
            const std::string& printed = expected[next++];
            ASSERT_EQ(tl::fixedText(v, decimals), printed) << v << " " << decimals;
            char text[400];
            ASSERT_TRUE(tl::writeFixed(text, sizeof text, v, decimals));
            ASSERT_EQ(std::string(text), printed);
        }
}

TEST_P(NumberText, FixedTextsThatDoNotFitLeaveTheBufferEmpty) {
    char text[8];
    std::memset(text, 'x', sizeof text);
    EXPECT_TRUE(tl::writeFixed(text, 7, 123.456, 2));
    EXPECT_STREQ(text, "123.46");
    EXPECT_FALSE(tl::writeFixed(text, 6, 123.456, 2));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(tl::writeFixed(text, 0, 1.0, 0));
}

// A text printed by fixedText reads back as the value it shows.
TEST_P(NumberText, PrintedTextsReadBack) {
    for (std::uint32_t i = 0; i < 2000; ++i) {
        const double v = static_cast<double>(tl::mix32(i) % 2000000) / 100.0 - 10000.0;
        const std::string text = tl::fixedText(v, 2);
        const std::optional<double> back = tl::readNumber(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(tl::fixedText(*back, 2), text);
        EXPECT_NEAR(*back, v, 0.005) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberText, testing_locale::bothLocales, testing_locale::localeName);

}  // namespace
