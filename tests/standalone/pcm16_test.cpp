/*
 * Checks toPcm16 with a table of chosen inputs and then with a sweep against the same rule worked
 * out in double: clamp to -1..1, scale by 32767, round halves away from zero. The range is
 * therefore symmetric and -32768 is never produced.
 */
#include "standalone/pcm16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Case {
    float sample;
    std::int16_t expected;
};

TEST(Pcm16, ConversionTable) {
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.5f, 32767},
        {-1.5f, -32767},
        {0.5f, 16384},  // 16383.5 away from zero
        {-0.5f, -16384},
        {1.0f, 32767},
        {-1.0f, -32767},
        {std::nextafter(-1.0f, -2.0f), -32767},
        {0.0f, 0},
        {-0.0f, 0},
        {0x1p-16f, 0},  // 0.49998
        {0x1p-15f, 1},  // 0.99997
        {-0x1p-15f, -1},
        {0.25f, 8192},
        {-0.25f, -8192},  // 8191.75
        {infinity, 32767},
        {-infinity, -32767},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        EXPECT_EQ(toPcm16(c.sample), c.expected);
    }
}

TEST(Pcm16, NeverMinus32768AndMonotonic) {
    std::int16_t previous = toPcm16(-4.0f);
    // The step is a power of two, so x stays exact and the sweep ends on 4.0 itself.
    for (float x = -4.0f; x <= 4.0f; x += 1.0f / 8192) {
        const std::int16_t value = toPcm16(x);
        ASSERT_GE(value, -32767) << x;
        ASSERT_GE(value, previous) << x;
        const double clamped = std::fmin(std::fmax(double{x}, -1.0), 1.0);
        // Rounds the magnitude and puts the sign back afterwards: -0.25 gives 8191.75, plus 0.5
        // and floored 8192, so -8192.
        const double magnitude = std::floor(std::fabs(clamped) * 32767.0 + 0.5);
        ASSERT_EQ(value, static_cast<int>(clamped < 0 ? -magnitude : magnitude)) << x;
        previous = value;
    }
}

}  // namespace
