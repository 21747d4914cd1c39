#include "standalone/window_placement.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    ScreenRect workArea;
    int width, height;
    ScreenPoint expected;
};

TEST(WindowPlacement, CentredOrAtTheCorner) {
    const Case cases[] = {
        {{0, 0, 1280, 800}, 956, 711, {162, 44}},      {{0, 0, 1920, 1040}, 956, 711, {482, 164}},
        {{100, 50, 1380, 850}, 956, 711, {262, 94}},    // a work area that does not start at 0
        {{-1920, 0, 0, 1080}, 956, 711, {-1438, 184}},  // left of the primary origin
        {{0, 0, 1001, 800}, 956, 711, {22, 44}},        // odd remainder rounds down
        {{0, 0, 956, 711}, 956, 711, {0, 0}},           // exactly fits
        {{0, 0, 800, 600}, 956, 711, {0, 0}},           // smaller on both axes: the corner
        {{200, 30, 1000, 630}, 956, 711, {200, 30}},    // smaller, offset: the area's corner
        {{0, 40, 1280, 700}, 956, 711, {162, 40}},      // too short only: centred across, top down
        {{64, 0, 964, 1000}, 956, 711, {64, 144}},      // too narrow only
    };
    for (const Case& c : cases) {
        const ScreenPoint p = centredIn(c.workArea, c.width, c.height);
        EXPECT_EQ(p.x, c.expected.x) << c.workArea.left << "," << c.workArea.top;
        EXPECT_EQ(p.y, c.expected.y) << c.workArea.left << "," << c.workArea.top;
    }
}

}  // namespace
