/*
 * Checks the export name built from style, bar count, tempo and seed, running the same table under
 * each locale so that a decimal comma would show up as a mismatch.
 */
#include "audiofile/export_name.h"

#include <gtest/gtest.h>

#include "tests/comma_locale.h"

namespace {

// The tempo keeps its decimal point whatever locale the host has set.
class ExportFileName : public ::testing::Test, public testing_locale::InLocale {
  protected:
    // A fatal failure here skips the test body, so a locale that could not be set is reported
    // instead of passing untested.
    void SetUp() override { ASSERT_TRUE(localeSet()); }
};

TEST_P(ExportFileName, FromTheLoopSettings) {
    const struct {
        int style;
        int bars;
        double tempo;
        std::uint32_t seed;
        const char* expected;
    } cases[] = {
        {3, 4, 96.5, 4021, "MORV TESK 1.0-Drone-4b-96.50bpm-004021"},
        {0, 4, 122.0, 271828, "MORV TESK 1.0-Atmospheric-4b-122.00bpm-271828"},
        {1, 16, 120.0, 7, "MORV TESK 1.0-Rhythmic-16b-120.00bpm-000007"},
        {2, 1, 40.126, 999999, "MORV TESK 1.0-Glitch-1b-40.13bpm-999999"},
        {2, 8, 299.999, 1, "MORV TESK 1.0-Glitch-8b-300.00bpm-000001"},
    };
    // Tempos round to two decimals, so 40.126 gives 40.13 and 299.999 carries to 300.00; seed 7 is
    // padded to 000007.
    for (const auto& c : cases) {
        tl::Settings s;
        s.style = c.style;
        s.barCount = c.bars;
        s.tempo = c.tempo;
        s.seed = c.seed;
        EXPECT_EQ(tl::exportFileName(s), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ExportFileName, testing_locale::bothLocales, testing_locale::localeName);

}  // namespace
