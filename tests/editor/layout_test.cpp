/*
 * Pins the editor's fixed layout to plain numbers: bar spacing from barGeometry, and the
 * rectangles controlRect returns with and without a sink.
 */
#include "editor/layout.h"

#include <gtest/gtest.h>

namespace morvwin {
namespace {

// The rectangle (0, 0, 0, 0) of ids without a control.
bool isEmptyRect(const Rect& r) {
    return r.x == 0 && r.y == 0 && r.w == 0 && r.h == 0;
}

TEST(BarGeometry, PitchIs872DividedByTheBarCount) {
    struct Case {
        int bars, index;
        double pitch, x, width;
    };
    // Four bars give a pitch of 872 / 4 = 218, so bar 3 starts at 36 + 3 * 218 = 690 and is 218 -
    // 4 = 214 wide.
    const Case cases[] = {{1, 0, 872, 36, 868},  {2, 1, 436, 472, 432},   {4, 3, 218, 690, 214},
                          {8, 7, 109, 799, 105}, {16, 0, 54.5, 36, 50.5}, {16, 15, 54.5, 853.5, 50.5}};
    for (const Case& c : cases) {
        const BarGeometry g = barGeometry(c.bars, c.index);
        EXPECT_DOUBLE_EQ(g.pitch, c.pitch);
        EXPECT_DOUBLE_EQ(g.x, c.x);
        EXPECT_DOUBLE_EQ(g.width, c.width);
        // Every bar count ends its last bar at x 904.
        EXPECT_DOUBLE_EQ(barGeometry(c.bars, c.bars - 1).x + barGeometry(c.bars, c.bars - 1).width, 904);
    }
}

TEST(ControlRect, TopBarDependsOnTheSink) {
    const Rect withSink = controlRect(control::tempo, true), without = controlRect(control::tempo, false);
    EXPECT_EQ(withSink.x, 421);
    EXPECT_EQ(withSink.w, 112);
    EXPECT_EQ(without.x, 594);
    EXPECT_EQ(without.w, 177);
    EXPECT_TRUE(isEmptyRect(controlRect(control::sync, false)));
    EXPECT_TRUE(isEmptyRect(controlRect(control::mode, false)));
    EXPECT_EQ(controlRect(23, true).x, 800);
    EXPECT_EQ(controlRect(34, true).x, 860);
    // Column 5, counted from zero, starts at 24 + 745 = 769; the lock of id 71 sits 113 further
    // right.
    EXPECT_EQ(controlRect(51, true).x, 24 + 149 * 5);
    EXPECT_EQ(controlRect(51, true).y, 442);
    EXPECT_EQ(controlRect(71, true).x, 24 + 149 * 5 + 113);
    // The place of a bar depends on the bar count, which controlRect isn't given, so this id has
    // no rectangle.
    EXPECT_TRUE(isEmptyRect(controlRect(85, true)));
    EXPECT_TRUE(isEmptyRect(controlRect(control::none, true)));
}

}  // namespace
}  // namespace morvwin
