/*
 * Pins down the settings model: its defaults, which values isValid accepts, how dial positions
 * turn into text, and how long a loop gets. The validity table changes a default Settings in one
 * respect per case, so the limits are tested from both sides. The dial texts run under more than
 * one locale, because number formatting can follow the host's.
 */
#include "engine/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/comma_locale.h"

namespace {

using tl::Settings;

// The change is applied to a fresh default Settings, which has 4 bars and is valid, so the
// expected result depends on the change alone.
struct ValidityCase {
    const char* name;
    std::function<void(Settings&)> change;
    bool valid;
};

// The count is set apart from the list, so a caller can make them disagree. Nothing checks the
// list's length here; it must fit the order array.
void setOrder(Settings& s, int count, std::initializer_list<int> order) {
    s.orderCount = count;
    int b = 0;
    for (int section : order) s.order[b++] = static_cast<std::uint8_t>(section);
}

TEST(Settings, DefaultsAreTheAtmosphericTexture) {
    const Settings s;
    EXPECT_EQ(s.style, 0);
    EXPECT_EQ(s.barCount, 4);
    EXPECT_EQ(s.tempo, 122.0);
    EXPECT_EQ(s.seed, 271828u);
    EXPECT_EQ(s.dials, tl::styleDefaults[0]);
    EXPECT_EQ(s.mapped, 1);
    // Zero means that no order is stored, which is valid for any allowed bar count; the plan then
    // draws one from the seed.
    EXPECT_EQ(s.orderCount, 0);
    EXPECT_TRUE(tl::isValid(s));
}

TEST(Settings, ValidityRules) {
    // Comparisons with NaN are false, so a check that rejects values below 0 or above 1 would let
    // it through. The NaN cases hold isValid to a form that fails for it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ValidityCase cases[] = {
        {"repeated section",
         [](Settings& s) {
             // Section 2 occurs twice and 3 is missing: the order must be a permutation of the
             // bars, not just a list of values in range.
             setOrder(s, 4, {0, 2, 2, 1});
         },
         false},
        {"permutation",
         [](Settings& s) {
             setOrder(s, 4, {3, 0, 2, 1});
         },
         true},
        {"section out of range",
         [](Settings& s) {
             // Sections count from 0, so with four bars the highest is 3.
             setOrder(s, 4, {0, 1, 2, 4});
         },
         false},
        {"order count above bar count",
         [](Settings& s) {
             // The list is a proper permutation of eight, but the default has four bars.
             setOrder(s, 8, {0, 1, 2, 3, 4, 5, 6, 7});
         },
         false},
        {"order count 16 of 16 bars",
         [](Settings& s) {
             s.barCount = 16;
             setOrder(s, 16, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
         },
         true},
        {"no order, 16 bars", [](Settings& s) { s.barCount = 16; }, true},
        {"no order, 1 bar", [](Settings& s) { s.barCount = 1; }, true},
        {"3 bars", [](Settings& s) { s.barCount = 3; }, false},
        {"32 bars", [](Settings& s) { s.barCount = 32; }, false},
        {"3 bars with matching order",
         [](Settings& s) {
             // The order fits three bars, so the refusal can only come from the bar count, which
             // has to be 1, 2, 4, 8 or 16.
             s.barCount = 3;
             setOrder(s, 3, {2, 0, 1});
         },
         false},
        {"dial -0.0", [](Settings& s) { s.dials[3] = -0.0f; }, true},
        {"dial 0 and 1",
         [](Settings& s) {
             s.dials[0] = 0.0f;
             s.dials[11] = 1.0f;
         },
         true},
        {"dial -0.0001", [](Settings& s) { s.dials[5] = -0.0001f; }, false},
        {"dial 1.0001", [](Settings& s) { s.dials[11] = 1.0001f; }, false},
        {"dial NaN", [nan](Settings& s) { s.dials[0] = nan; }, false},
        {"dial infinite", [inf](Settings& s) { s.dials[7] = inf; }, false},
        {"style 3", [](Settings& s) { s.style = 3; }, true},
        {"style 4", [](Settings& s) { s.style = 4; }, false},
        {"style -1", [](Settings& s) { s.style = -1; }, false},
        {"tempo 40", [](Settings& s) { s.tempo = 40.0; }, true},
        {"tempo 300", [](Settings& s) { s.tempo = 300.0; }, true},
        {"tempo 39.999", [](Settings& s) { s.tempo = 39.999; }, false},
        {"tempo 300.001", [](Settings& s) { s.tempo = 300.001; }, false},
        {"tempo NaN", [](Settings& s) { s.tempo = std::nan(""); }, false},
        {"seed 1", [](Settings& s) { s.seed = 1; }, true},
        {"seed 999999", [](Settings& s) { s.seed = 999999; }, true},
        {"seed 0", [](Settings& s) { s.seed = 0; }, false},
        {"seed 1000000", [](Settings& s) { s.seed = 1000000; }, false},
        {"dial locks 4095", [](Settings& s) { s.dialLocks = 4095; }, true},
        {"dial locks 4096", [](Settings& s) { s.dialLocks = 4096; }, false},
        {"bar locks 65535 with 1 bar",
         [](Settings& s) {
             // Lock bits for bars beyond the current count are allowed: 65535 sets 16 bits
             // although one bar is in use. The dial locks work alike with 12 bits, up to 4095.
             s.barCount = 1;
             s.barLocks = 65535;
         },
         true},
        {"bar locks 65536", [](Settings& s) { s.barLocks = 65536; }, false},
        {"bar seeds, sync and mapped are not checked",
         [](Settings& s) {
             // Far above the 999999 limit of the main seed, yet accepted, so code that reads these
             // three fields cannot count on isValid for their range.
             s.barSeeds[0] = 5000000;
             s.syncToHost = 7;
             s.mapped = 9;
         },
         true},
    };
    for (const ValidityCase& c : cases) {
        Settings s;
        c.change(s);
        EXPECT_EQ(tl::isValid(s), c.valid) << c.name;
    }
}

// The dial texts keep their decimal point whatever locale the host has set.
class DialTexts : public ::testing::Test, public testing_locale::InLocale {
  protected:
    // A fatal assertion here keeps the test body from running under the wrong locale, where it
    // could pass without testing anything.
    void SetUp() override { ASSERT_TRUE(localeSet()); }
};

// The pitch texts are rounded to whole semitones over a span of 24: 0.52 is 0.48 semitones and
// shows +0, 0.53 is 0.72 and shows +1. Stretch fits 0.5 * 16^value, so 0.25 gives 1.00. Filter
// fits 140 * 132^value: 0.4 gives about 987 Hz and 0.41 about 1036, which crosses into the kHz
// form.
TEST_P(DialTexts, FollowTheDialsLaws) {
    struct Case {
        tl::Dial dial;
        float value;
        const char* text;
    };
    const Case cases[] = {
        {tl::Dial::GrainSize, 0.0f, "18 ms"},
        {tl::Dial::GrainSize, 1.0f, "1584 ms"},
        {tl::Dial::Pitch, 0.5f, "+0 st"},
        {tl::Dial::Pitch, 0.0f, "-12 st"},
        {tl::Dial::Pitch, 1.0f, "+12 st"},
        {tl::Dial::Pitch, 0.52f, "+0 st"},
        {tl::Dial::Pitch, 0.53f, "+1 st"},
        {tl::Dial::Stretch, 0.0f, "0.50\u00d7"},
        {tl::Dial::Stretch, 0.25f, "1.00\u00d7"},
        {tl::Dial::Stretch, 1.0f, "8.00\u00d7"},
        {tl::Dial::Filter, 0.0f, "140 Hz"},
        {tl::Dial::Filter, 1.0f, "18.5 kHz"},
        {tl::Dial::Filter, 0.4f, "987 Hz"},
        {tl::Dial::Filter, 0.41f, "1.0 kHz"},
        {tl::Dial::Density, 0.56f, "56%"},
        {tl::Dial::Reverb, 1.0f, "100%"},
        {tl::Dial::Delay, 0.0f, "0%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tl::dialDisplayText(static_cast<int>(c.dial), c.value), c.text)
            << tl::dialNames[static_cast<int>(c.dial)] << " " << c.value;
}

// Repeats the test for each entry of bothLocales, with the locale's name in the test name.
INSTANTIATE_TEST_SUITE_P(Locales, DialTexts, testing_locale::bothLocales, testing_locale::localeName);

TEST(Settings, LoopLengths) {
    struct Case {
        int bars;
        double tempo;
        std::int32_t frames;
    };
    // Frames are bars * 4 * 60 / tempo * 48000, rounded: four bars at 122 give 377704.9, so
    // truncating would lose a frame. 16 bars at 40 and one bar at 300 are the longest and shortest
    // loops that valid settings allow.
    const Case cases[] = {{4, 122.0, 377705}, {16, 40.0, 4608000}, {1, 300.0, 38400}, {2, 120.0, 192000}};
    for (const Case& c : cases) {
        Settings s;
        s.barCount = c.bars;
        s.tempo = c.tempo;
        EXPECT_EQ(tl::loopFrameCount(s), c.frames) << c.bars << " bars at " << c.tempo;
    }
}

}  // namespace
