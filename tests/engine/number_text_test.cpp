// Numbers read from and written into texts, in the classic locale and in one with a decimal comma.
#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <limits>
#include <string>
#include <vector>

#include "engine/patterns.h"
#include "tests/comma_locale.h"
#include "tests/engine/exact_number.h"

namespace {

using testing_locale::LocaleScope;
using testing_locale::NumberLocale;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Equal including the sign of zero; any NaN equals any NaN.
bool sameNumber(double a, double b) {
    // NaN compares unequal to itself and may differ in sign or payload bits, so it is settled
    // here, before the byte comparison.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // The bytes tell 0.0 from -0.0, which == would call equal. For two doubles that are not NaN,
    // equal bytes and equal numbers otherwise mean the same thing.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Runs each TEST_P below once for every locale in the instantiation at the end. The tests
// therefore change locale only inside an inner LocaleScope and otherwise run in the one given by
// the parameter.
class NumberText : public ::testing::Test, public testing_locale::InLocale {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no test passes by accident in
    // a locale that could not be set.
    void SetUp() override { ASSERT_TRUE(localeSet()); }
};

// One text and what must be read from its start. The length counts from the first character of the
// text, leading blanks included: "  75.5" has length 6, and "\t\n+3 dB" has length 4 because the
// tail is left unread.
struct LeadingCase {
    std::string text;
    double value;
    std::size_t length;  // 0: no number
};

// Expectations written by hand, independent of strtod and of the exact model. The same texts are
// compared again in comparedTexts, so a case added here is also checked against both of those,
// where its value and length must agree with them.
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
        // An exponent counts only with digits after at most one sign; the mark is left otherwise.
        {"0x1p+-1", 1.0, 3},
        {"0x1p-+1", 1.0, 3},
        {"0x1.8P--1", 1.5, 5},
        {"0x1p+-9999999999999999999", 1.0, 3},
        {"1e+-5", 1.0, 1},
        {"0x1p", 1.0, 3},
        {"0x1p+", 1.0, 3},
        {"0x1.", 1.0, 4},
        {"0x1P+1ab", 2.0, 6},
        // Exponents far beyond any range, on both sides.
        {"0x1p+9999999999999999999", inf, 24},
        {"-0x1p-99999999999999999999999", -0.0, 29},
        {"1e-99999999999999999999", 0.0, 23},
        {"-1e99999999999999999999", -inf, 23},
        {"0e99999999999999999999", 0.0, 22},
        // Hexadecimal values rounded once, at the place a subnormal or the largest double keeps. The
        // first is 0xab06854565632.c · 2^-1074, so it rounds up (glibc before 2.41 gives ...632).
        {"0X2AC1a1515958CB.p-1076", 0x0.ab06854565633p-1022, 23},
        {"0x1.8p-1074", 0x1p-1073, 11},
        {"0x2.8p-1074", 0x1p-1073, 11},
        {"0x.8p-1074", 0.0, 10},
        {"0x.80000000000000000001p-1074", 0x1p-1074, 29},
        {"0x1p-1075", 0.0, 9},
        {"0x1.0000000000001p-1075", 0x1p-1074, 23},
        {"0x1.00000000000008p0", 1.0, 20},
        {"0x1.000000000000080000000001p0", 0x1.0000000000001p0, 30},
        {"0x1.00000000000018p0", 0x1.0000000000002p0, 20},
        {"0x1.fffffffffffff7ffp1023", std::numeric_limits<double>::max(), 25},
        {"0x1.fffffffffffff8p1023", inf, 23},
        {"0x123456789abcdef0123p-4", 0x123456789abcdef0123p-4, 24},
    };
    // Out of range by the position of the first digit rather than by the exponent.
    const std::string zeros(400, '0');
    // The 1 stands at decimal place 401, so the value is 1e-401, far below the smallest subnormal,
    // and reads as zero. The length is 2 + 400 + 1 = 403: all the digits are consumed although the
    // result underflows.
    cases.push_back({"0." + zeros + "1", 0.0, 403});
    // The digits alone mean 1e400 and the exponent brings that down to 1e390, which is still
    // infinite. The length is 1 + 400 + 4 = 405.
    cases.push_back({"1" + zeros + "e-10", inf, 405});
    cases.push_back({"-1" + zeros, -inf, 402});
    // Here the exponent alone is out of range but the number is not: the 1 stands at decimal place
    // 404, so the value is 10^(700 - 404) = 1e296. A reader that gave up on seeing 700 would
    // wrongly return infinity.
    cases.push_back({"0.000" + zeros + "1e700", 1e296, 410});
    return cases;
}

TEST_P(NumberText, LeadingNumbersAreReadAsInTheClassicLocale) {
    for (const LeadingCase& c : leadingCases()) {
        const tl::LeadingNumber number = tl::readLeadingNumber(c.text);
        EXPECT_EQ(number.length, c.length) << c.text;
        // With length 0 there is no number, and the value that comes with it is left unchecked.
        if (c.length > 0) {
            EXPECT_TRUE(sameNumber(number.value, c.value)) << c.text << " gave " << number.value;
        }
    }
}

// Texts at the edges of strtod's grammar, from a fixed sequence of hash values: blanks, one or two
// signs, decimal and hexadecimal digits in every position, long digit runs, "e" and "p" exponents
// with and without digits, words, and junk before and after.
class TextMaker {
  public:
    // The seed is the whole starting state, so the same seed repeats the same draws and a failing
    // text can be produced again.
    explicit TextMaker(std::uint32_t seed) : state(seed) {}

    // Joins blanks, signs, a body and a tail, each drawn separately, so that most parts can be
    // missing or malformed on their own. Nothing here makes the text a valid number; what it
    // should read as is left to the exact model.
    std::string text() {
        std::string t = pick({"", "", " ", "\t", "\n\v\f\r ", "  "});
        t += pick({"", "", "", "+", "-", "+-", "-+", "--"});
        // Two chances in eight each for decimal digits, hexadecimal digits and loose fragments,
        // and one in eight each for the format's limits and for words.
        switch (below(8)) {
            case 0:
            case 1:
                // Either digit run may come out empty, which gives bodies such as ".", ".5", "5."
                // or a bare exponent.
                t += digits(decimalAlphabet()) + (below(2) ? "." + digits(decimalAlphabet()) : "") +
                     exponent();
                break;
            case 2:
            case 3:
                t += pick({"0x", "0X"}) + digits(hexAlphabet()) +
                     (below(2) ? "." + digits(hexAlphabet()) : "") + exponent();
                break;
            case 4:
                t += nearTheEdges();
                break;
            case 5:
                t += pick({"inf", "INFINITY", "infinit", "nan", "NaN(", "nan(abc_12)", "nan()", "nan(-)",
                           "nanx", "in", "na"});
                break;
            default:
                // Up to eight fragments in any order, or none at all, reach combinations that the
                // structured cases above cannot, such as a second prefix or an exponent mark
                // inside another number.
                for (std::uint32_t n = below(9); n > 0; --n)
                    t += pick({"0",
                               "1",
                               "9",
                               "a",
                               "F",
                               "x",
                               "0x",
                               "0X",
                               ".",
                               "e",
                               "E",
                               "p",
                               "P",
                               "+",
                               "-",
                               " ",
                               "inf",
                               "nan",
                               "(",
                               ")",
                               "_",
                               "5e",
                               "000000000000000000000",
                               "ffffffffffffffff"});
        }
        // The tail can lengthen the number as well as end it: "e5" after "12" is an exponent,
        // while ",5" must stay unread in both locales.
        return t + pick({"", "", "", "x", " ", ".", "e", "p", "0x", "(", ")", "f", ",5", "e5", "p-3", ".5"});
    }

  private:
    // Steps a counter and hashes it. The 32-bit addition wraps around, which is well defined for
    // unsigned values.
    std::uint32_t next() {
        state += tl::GOLDEN;
        return tl::mix32(state);
    }
    // Gives 0 to n - 1; n must not be zero. The slight bias of the remainder does not matter for
    // choosing test texts.
    std::uint32_t below(std::uint32_t n) { return next() % n; }

    template <std::size_t N>
    std::string pick(const char* const (&choices)[N]) {
        // N is deduced from the braced list, so an entry written twice is drawn twice as often.
        // That is how the lists above favour the empty string.
        return choices[below(N)];
    }

    std::string decimalAlphabet() {
        // One choice in six mixes letters into a decimal run, so the number may stop early, or an
        // "e" inside the run may turn the digits after it into an exponent.
        return pick({"0123456789", "0123456789", "09", "0", "9", "0123456789abcdefABCDEF"});
    }
    std::string hexAlphabet() {
        return pick({"0123456789abcdefABCDEF", "0123456789abcdef", "0", "f", "08", "1"});
    }

    // Mostly short runs, sometimes up to 400 characters; sometimes none at all.
    std::string digits(const std::string& alphabet) {
        const std::uint32_t kind = below(10);
        // Kinds 0 and 1 give exactly that many digits, kinds 2 to 7 give 0 to 23, and kinds 8 and
        // 9 give 24 to 400, since below(377) is at most 376.
        const std::uint32_t length = kind < 2 ? kind : kind < 8 ? below(24) : 24 + below(377);
        std::string run;
        for (std::uint32_t i = 0; i < length; ++i)
            run += alphabet[below(static_cast<std::uint32_t>(alphabet.size()))];
        return run;
    }

    std::string exponent() {
        // A third of the calls add no exponent. Otherwise the mark is drawn without regard to the
        // base, so "p" also follows decimal digits, where it must end the number.
        if (below(3) == 0) return "";
        std::string e = pick({"e", "E", "p", "P", "e", "p"});
        e += pick({"", "", "+", "-", "+-", "-+", "--"});
        e += pick({"",
                   "0",
                   "1",
                   "7",
                   "38",
                   "307",
                   "308",
                   "309",
                   "323",
                   "324",
                   "325",
                   "1021",
                   "1022",
                   "1023",
                   "1024",
                   "1074",
                   "1075",
                   "1076",
                   "9999999999999999999",
                   "99999999999999999999999",
                   "00000000000000000001"});
        return e;
    }

    // Values around the limits of the double format and halfway between two doubles.
    std::string nearTheEdges() {
        // Both ends are included: between(-40, 40) draws from 81 values, and a draw of 0 gives
        // -40.
        const auto between = [this](int low, int high) {
            return std::to_string(low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1))));
        };
        switch (below(3)) {
            case 0:  // 14 to 20 hexadecimal digits, rounded near the subnormals or the largest double
                // Fourteen digits are 56 bits, more than the 53 a double holds, so most of these
                // need rounding. The low exponents put the last digits below 2^-1074, the smallest
                // subnormal; the high ones fall on both sides of overflow.
                return "0x" + randomRun("0123456789abcdef", 14 + below(7)) + "p" +
                       (below(2) ? between(-1160, -1040) : between(920, 990));
            case 1:  // an "8" at the first bit a normal double cannot keep, then zeros or not
                // At normal exponents the twelve digits fill 48 of the 52 fraction bits. A tail of
                // "18" or "f8" then fills the last four and leaves exactly one half over, a tie
                // that must go to the even neighbour. Near -1074 fewer bits are kept, so rounding
                // happens further left.
                return "0x1." + randomRun("0123456789abcdef", 12) +
                       pick({"8", "80000000000", "800000000001", "7ffffffffff", "18", "f8"}) + "p" +
                       (below(2) ? between(-40, 40) : between(-1080, -1020));
            default:  // 17 to 25 decimal digits near the ends of the range
                // The exponents run past both limits, about 1.8e308 and 4.9e-324, so the same form
                // gives finite values, infinities, subnormals and zeros.
                return randomRun("0123456789", 1) + "." + randomRun("0123456789", 16 + below(9)) + "e" +
                       (below(2) ? between(290, 319) : between(-344, -300));
        }
    }

    // Unlike digits, this takes an exact length, because the cases above depend on where each
    // digit falls.
    std::string randomRun(const char* alphabet, std::uint32_t length) {
        const auto size = static_cast<std::uint32_t>(std::strlen(alphabet));
        std::string run;
        for (std::uint32_t i = 0; i < length; ++i) run += alphabet[below(size)];
        return run;
    }

    // Changed by every draw, so adding or removing one anywhere alters all the texts made after
    // it.
    std::uint32_t state;
};

// The texts of the table, printf's forms of random doubles, and made texts.
std::vector<std::string> comparedTexts() {
    std::vector<std::string> texts;
    for (const LeadingCase& c : leadingCases()) texts.push_back(c.text);
    // snprintf writes the decimal point of the current C locale. Without this scope the comma
    // locale would put commas into the texts, and the two runs of the test would compare different
    // inputs.
    const LocaleScope classic(NumberLocale::classic);
    static const char* const patterns[] = {"%.17g", "%.3f", "%.6e", "%a", "%.1f xyz", "  %.9g"};
    for (std::uint32_t i = 0; i < 4000; ++i) {
        const std::uint32_t h = tl::mix32(i);
        // The two hashed halves can form any kind of double, including NaN, infinities and
        // subnormals.
        const std::uint64_t bits = (static_cast<std::uint64_t>(h) << 32) | tl::mix32(h ^ 0x5bd1e995u);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Six in seven are replaced by an everyday number from -50 to 49.999 in steps of a
        // thousandth; the rest keep their raw bits.
        if (h % 7 != 0) value = static_cast<double>(h % 100000) / 1000.0 - 50.0;
        char text[64];
        // A huge double in "%.3f" needs over 300 characters, so snprintf cuts it to 63. The
        // shortened text is still a good input, since the readers are compared on the text and not
        // on the double.
        std::snprintf(text, sizeof text, patterns[h % 6], value);
        texts.push_back(text);
    }
    TextMaker maker(20);
    for (int i = 0; i < 12000; ++i) texts.push_back(maker.text());
    return texts;
}

// Two readings without a number agree whatever value they carry.
bool sameReading(const tl::LeadingNumber& a, const exact_number::Reading& b) {
    return a.length == b.length && (a.length == 0 || sameNumber(a.value, b.value));
}

// The exact model reads every text as glibc's strtod does (natively; its known misrounding aside);
// the number reader reads every text as the model does, in both trees and locales.
TEST_P(NumberText, LeadingNumbersAgreeWithTheClassicStrtod) {
    const std::vector<std::string> texts = comparedTexts();
    std::vector<exact_number::Reading> model;
    for (const std::string& text : texts) model.push_back(exact_number::classicStrtod(text));
#ifndef _WIN32
    {
        // strtod takes its decimal point from the current locale, so it is called under the
        // classic one. The enclosing block ends this scope before the number reader is tried,
        // which must run in the locale under test.
        const LocaleScope classic(NumberLocale::classic);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            char* end = nullptr;
            const double value = std::strtod(texts[i].c_str(), &end);
            // strtod leaves end at the start of the text when it finds no number, which gives the
            // length 0 used here for that case.
            const tl::LeadingNumber library{value, static_cast<std::size_t>(end - texts[i].c_str())};
            // A difference from the library passes only if knownLibraryMisrounding accepts it; any
            // other one means the model itself cannot be relied on for the comparison below.
            ASSERT_TRUE(
                sameReading(library, model[i]) ||
                exact_number::knownLibraryMisrounding(texts[i], library.value, library.length, model[i]))
                << "\"" << texts[i] << "\": the model gives " << std::hexfloat << model[i].value << " length "
                << model[i].length << ", strtod " << library.value << " length " << library.length;
        }
    }
#endif
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const tl::LeadingNumber number = tl::readLeadingNumber(texts[i]);
        ASSERT_TRUE(sameReading(number, model[i]))
            << "\"" << texts[i] << "\" read as " << std::hexfloat << number.value << " length "
            << number.length << ", strtod gives " << model[i].value << " length " << model[i].length;
    }
}

TEST_P(NumberText, WholeNumbersAndIntegers) {
    // The whole text has to be a number: blanks may lead, as in " 120", but "120.5 " is refused
    // for its trailing one, and "120,5" is refused even where the comma is the decimal mark.
    // Overflow is no error: "1e999" is a valid infinity.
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
        // EXPECT_EQ does not stop the test, so the optional is checked again before it is
        // dereferenced.
        if (v && c.valid) {
            EXPECT_TRUE(sameNumber(*v, c.value)) << c.text;
        }
    }
    // The largest long long is accepted and one more is refused rather than clamped. Only decimal
    // digits count, so "0x10" is no integer, though readLeadingNumber reads it as 16.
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
    // Includes exact ties such as 0.125 at two digits and 2.5 at none, negative values that print
    // as a signed zero, and both ends of the double range.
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
        // Powers of ten from 1e-4 to 1e8.
        const double magnitude = std::pow(10.0, static_cast<double>(h % 13) - 4.0);
        values.push_back((tl::unitRandom(h) - 0.5f) * magnitude);
        values.push_back(static_cast<double>(h % 200000) / 1000.0 - 100.0);  // three-decimal texts
        values.push_back(static_cast<double>(h % 20000) / 200.0);            // halves of hundredths
    }
    constexpr int digitCounts[] = {0, 1, 2, 3, 6};
    // What printf's "%.*f" gives in the "C" locale, for every value and number of digits.
    std::vector<std::string> expected;
    {
        // All expected texts are made first, under the classic locale, so that the calls being
        // tested run afterwards in the locale of the test.
        const LocaleScope classic(NumberLocale::classic);
        for (const double v : values)
            for (const int decimals : digitCounts) {
                // The longest text is the largest double with six decimals: 309 digits, a point
                // and 6 more, 316 characters and the terminator.
                char text[400];
                std::snprintf(text, sizeof text, "%.*f", decimals, v);
                expected.push_back(text);
            }
    }
    // Walks the expected texts in the order they were stored, so both pairs of loops must go over
    // values and digit counts in the same order.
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
    // Filled with a visible character, so that a missing terminator shows.
    std::memset(text, 'x', sizeof text);
    // "123.46" takes six characters and the terminator, so 7 is the smallest size that fits; one
    // less must fail and leave an empty string.
    EXPECT_TRUE(tl::writeFixed(text, 7, 123.456, 2));
    EXPECT_STREQ(text, "123.46");
    EXPECT_FALSE(tl::writeFixed(text, 6, 123.456, 2));
    EXPECT_STREQ(text, "");
    // With size 0 there is no room even for a terminator, so only the result is checked.
    EXPECT_FALSE(tl::writeFixed(text, 0, 1.0, 0));
}

// A text printed by fixedText reads back as the value it shows.
TEST_P(NumberText, PrintedTextsReadBack) {
    for (std::uint32_t i = 0; i < 2000; ++i) {
        // Hundredths from -10000.00 to 9999.99.
        const double v = static_cast<double>(tl::mix32(i) % 2000000) / 100.0 - 10000.0;
        const std::string text = tl::fixedText(v, 2);
        const std::optional<double> back = tl::readNumber(text);
        ASSERT_TRUE(back) << text;
        // Printing the number read back must give the same text; the check after it allows half of
        // the last printed digit.
        EXPECT_EQ(tl::fixedText(*back, 2), text);
        EXPECT_NEAR(*back, v, 0.005) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberText, testing_locale::bothLocales, testing_locale::localeName);

}  // namespace
