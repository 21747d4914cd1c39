/*
 * Checks the geometry behind the editor's rounded rectangles, dial arcs and small icons, and the
 * packing of a colour and an opacity into one ARGB value. The shape functions return plain
 * numbers, so most tests compare coordinates without any window. Only the drawParts test follows
 * shapes onto a surface, where a recording surface collects boxes, lines and polygons while arcs
 * go to a separate callback. Angles are in degrees, with 0 to the right and growing clockwise, as
 * y points down.
 */
#include "editor/primitive_shapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/colour.h"
#include "tests/editor/recording_surface.h"

namespace morvwin {
namespace {

using Kind = RoundRectPath::Kind;

// A radius of zero or less, or an empty side, gives a plain rectangle. A radius that reaches half
// of two equal sides gives an ellipse. Otherwise the radius is limited to half the shorter side:
// 30 on a 40 by 20 box becomes 10, so its corner circles are 20 wide.
TEST(RoundRectPath, RectangleCircleCapsuleAndCorners) {
    struct Case {
        double x, y, w, h, radius;
        Kind kind;
        // Expected diameter of the corner circles; compared only for the arcs kind.
        double d;
    };
    const Case cases[] = {
        {0, 0, 940, 672, 0, Kind::rectangle, 0},  {5, 6, 20, 10, -3, Kind::rectangle, 0},
        {1, 2, 0, 10, 4, Kind::rectangle, 0},     {10, 20, 36, 36, 18, Kind::ellipse, 36},
        {10, 20, 11, 11, 5.5, Kind::ellipse, 11}, {10, 20, 40, 20, 30, Kind::arcs, 20},
        {22, 70, 410, 54, 10, Kind::arcs, 20},    {10, 20, 30, 30, 8, Kind::arcs, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const RoundRectPath path = roundRectPath(c.x, c.y, c.w, c.h, c.radius);
        EXPECT_EQ(path.kind, c.kind);
        EXPECT_EQ(path.x, c.x);
        EXPECT_EQ(path.y, c.y);
        EXPECT_EQ(path.w, c.w);
        EXPECT_EQ(path.h, c.h);
        if (c.kind != Kind::arcs) continue;
        const double d = c.d;
        // Corners run clockwise from the top left, each arc starting at the angle where the one
        // before it ended. An arc's x and y are the top left of its full circle, hence the
        // subtraction: for the box at 22 with width 410, the right-hand circles start at 22 + 410
        // - 20 = 412.
        const ArcSpec expected[4] = {{c.x, c.y, d, d, 180, 90},
                                     {c.x + c.w - d, c.y, d, d, 270, 90},
                                     {c.x + c.w - d, c.y + c.h - d, d, d, 0, 90},
                                     {c.x, c.y + c.h - d, d, d, 90, 90}};
        for (int i = 0; i < 4; ++i) {
            const ArcSpec& a = path.arcs[static_cast<std::size_t>(i)];
            EXPECT_DOUBLE_EQ(a.x, expected[i].x) << i;
            EXPECT_DOUBLE_EQ(a.y, expected[i].y) << i;
            EXPECT_DOUBLE_EQ(a.w, d) << i;
            EXPECT_DOUBLE_EQ(a.h, d) << i;
            EXPECT_EQ(a.startDeg, expected[i].startDeg) << i;
            EXPECT_EQ(a.sweepDeg, 90) << i;
        }
    }
}

TEST(DialArc, StartsAt131AndSweepsTheValue) {
    // A dial at zero or below has no arc at all, rather than one with an empty sweep.
    EXPECT_FALSE(dialArc(100, 100, 0).has_value());
    EXPECT_FALSE(dialArc(100, 100, -0.5).has_value());
    struct Case {
        double value, sweep, end;
    };
    // The sweep is 278 times the value. Half gives 139 and ends at 270, straight up; full ends at
    // 409, which is 49 degrees past a whole turn and leaves an 82 degree gap centred at the
    // bottom.
    for (const Case& c : {Case{0.5, 139, 270}, Case{1, 278, 409}, Case{0.25, 69.5, 200.5}}) {
        const auto arc = dialArc(100, 374, c.value);
        ASSERT_TRUE(arc.has_value());
        // The arc's box is the centre minus a radius of 23: 100 - 23 = 77 and 374 - 23 = 351, with
        // sides of 46.
        EXPECT_EQ(arc->x, 77);
        EXPECT_EQ(arc->y, 351);
        EXPECT_EQ(arc->w, 46);
        EXPECT_EQ(arc->h, 46);
        EXPECT_EQ(arc->startDeg, 131);
        EXPECT_DOUBLE_EQ(arc->sweepDeg, c.sweep);
        EXPECT_DOUBLE_EQ(arc->startDeg + arc->sweepDeg, c.end);
    }
    EXPECT_EQ(dialArcPenWidth, 2.9);
}

void expectLine(const ShapePart& p, double x1, double y1, double x2, double y2, double width) {
    EXPECT_EQ(p.kind, ShapePart::Kind::line);
    EXPECT_DOUBLE_EQ(p.x1, x1);
    EXPECT_DOUBLE_EQ(p.y1, y1);
    EXPECT_DOUBLE_EQ(p.x2, x2);
    EXPECT_DOUBLE_EQ(p.y2, y2);
    EXPECT_EQ(p.width, width);
}

// In a box part x2 and y2 hold the width and height, while in a line part they hold the end point.
void expectBox(const ShapePart& p, double x, double y, double w, double h, double radius, bool outline) {
    EXPECT_EQ(p.kind, ShapePart::Kind::box);
    EXPECT_DOUBLE_EQ(p.x1, x);
    EXPECT_DOUBLE_EQ(p.y1, y);
    EXPECT_DOUBLE_EQ(p.x2, w);
    EXPECT_DOUBLE_EQ(p.y2, h);
    EXPECT_EQ(p.radius, radius);
    EXPECT_EQ(p.outline, outline);
}

TEST(LockIcon, ClosedIsSymmetricalOpenIsShiftedRight) {
    const ShapeParts closed = lockIconParts(100, 200, true);
    ASSERT_EQ(closed.count, 4);
    expectBox(closed.parts[0], 96, 199, 8, 6, 1.2, false);
    const ShapePart& shackle = closed.parts[1];
    EXPECT_EQ(shackle.kind, ShapePart::Kind::arc);
    // The shackle is centred on the icon: 97.4 plus half of 5.2 is 100. Its two legs stand at 97.4
    // and 102.6.
    EXPECT_DOUBLE_EQ(shackle.arc.x, 97.4);
    EXPECT_DOUBLE_EQ(shackle.arc.y, 194.2);
    EXPECT_DOUBLE_EQ(shackle.arc.w, 5.2);
    EXPECT_DOUBLE_EQ(shackle.arc.h, 5.4);
    EXPECT_EQ(shackle.arc.startDeg, 180);
    EXPECT_EQ(shackle.arc.sweepDeg, 180);
    EXPECT_EQ(shackle.width, 1.25);
    expectLine(closed.parts[2], 97.4, 196.8, 97.4, 199, 1.25);
    expectLine(closed.parts[3], 102.6, 196.8, 102.6, 199, 1.25);

    const ShapeParts open = lockIconParts(100, 200, false);
    // The open lock has one part fewer because only the left leg is drawn. The shackle moves 4.1
    // to the right, and the body becomes an outline.
    ASSERT_EQ(open.count, 3);
    expectBox(open.parts[0], 96, 199, 8, 6, 1.2, true);
    EXPECT_DOUBLE_EQ(open.parts[1].arc.x, 101.5);
    expectLine(open.parts[2], 101.5, 196.8, 101.5, 199, 1.25);
}

// End points relative to the glyph's centre, so the tables below do not depend on where it is
// drawn.
struct GlyphLine {
    double x1, y1, x2, y2;
};

TEST(Glyphs, EveryGlyphDrawsItsParts) {
    const double x = 50, y = 60;
    // Checks the lines that follow the first "from" parts. The exact count also catches parts
    // drawn beyond the expected ones.
    auto lines = [&](const ShapeParts& parts, int from, std::vector<GlyphLine> expected) {
        ASSERT_EQ(parts.count, from + static_cast<int>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const GlyphLine& l = expected[i];
            SCOPED_TRACE(i);
            expectLine(parts.parts[from + i], x + l.x1, y + l.y1, x + l.x2, y + l.y2, 1.5);
        }
    };
    {
        const ShapeParts folder = glyphParts(1, x, y);
        expectBox(folder.parts[0], x - 8, y - 4, 16, 10, 1.5, true);
        lines(folder, 1, {{-8, -4, -8, -6}, {-8, -6, -3, -6}, {-3, -6, 0, -4}});
    }
    {
        const ShapeParts keys = glyphParts(5, x, y);
        expectBox(keys.parts[0], x - 7, y - 5, 14, 10, 1, true);
        lines(keys, 1, {{-4, -4, -4, 1}, {-1, -4, -1, 1}, {2, -4, 2, 1}, {5, -4, 5, 1}});
    }
    {
        const ShapeParts play = glyphParts(6, x, y);
        ASSERT_EQ(play.count, 1);
        EXPECT_EQ(play.parts[0].kind, ShapePart::Kind::triangle);
        // Absolute points, unlike the line tables: offsets (-5, -7), (7, 0) and (-5, 7) from the
        // centre (50, 60).
        const PointF expected[3] = {{45, 53}, {57, 60}, {45, 67}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(play.parts[0].points[static_cast<std::size_t>(i)].x, expected[i].x);
            EXPECT_EQ(play.parts[0].points[static_cast<std::size_t>(i)].y, expected[i].y);
        }
    }
    lines(glyphParts(8, x, y), 0,
          {{-6, -1, 4, -1}, {-6, -1, -2, -5}, {-6, -1, -2, 3}, {4, -1, 6, 2}, {6, 2, 5, 5}});
    lines(glyphParts(9, x, y), 0,
          {{-6, -4, 5, 4}, {-6, 4, 5, -4}, {5, 4, 2, 4}, {5, 4, 5, 1}, {5, -4, 5, -1}, {5, -4, 2, -4}});
    {
        const ShapeParts tray = glyphParts(13, x, y);
        expectBox(tray.parts[0], x - 6, y - 1, 12, 7, 1, true);
        lines(tray, 1, {{0, 2, 0, -7}, {-3, -4, 0, -7}, {3, -4, 0, -7}});
    }
    {
        const ShapeParts grip = glyphParts(14, x, y);
        ASSERT_EQ(grip.count, 6);
        int i = 0;
        // Three rows of two, listed row by row. A radius of 1.2 on a 2.4 square makes each box a
        // round dot.
        for (const double dy : {-5.0, 0.0, 5.0})
            for (const double dx : {-3.0, 3.0})
                expectBox(grip.parts[static_cast<std::size_t>(i++)], x + dx - 1.2, y + dy - 1.2, 2.4, 2.4,
                          1.2, false);
    }
    lines(glyphParts(15, x, y), 0,
          {{-6, 0, 6, 0}, {0, -6, 0, 6}, {-3, -3, 3, 3}, {-3, 3, 3, -3}, {5, -6, 8, -6}, {6, -8, 6, -4}});
    {
        const ShapeParts stop = glyphParts(-1, x, y);
        ASSERT_EQ(stop.count, 1);
        expectBox(stop.parts[0], x - 5, y - 5, 10, 10, 1, false);
    }
    // Numbers without a glyph give an empty list, so drawing them does nothing.
    for (const int other : {0, 2, 3, 4, 7, 10, 11, 12, 16, -2, 1000})
        EXPECT_EQ(glyphParts(other, x, y).count, 0) << other;
}

TEST(Glyphs, PartsReachTheSurfaceAtFullOpacity) {
    testing::RecordingSurface surface;
    std::vector<ArcSpec> arcs;
    drawParts(surface, lockIconParts(10, 10, true), 0x123456,
              [&](const ArcSpec& a, double) { arcs.push_back(a); });
    drawParts(surface, glyphParts(6, 10, 10), 0x123456, [&](const ArcSpec& a, double) { arcs.push_back(a); });
    // The closed lock sends its body and two legs to the surface, and glyph 6 adds one triangle,
    // which makes four calls. The shackle is the single arc and reaches the callback instead.
    ASSERT_EQ(surface.calls.size(), 4u);
    EXPECT_EQ(arcs.size(), 1u);
    for (const auto& call : surface.calls) {
        EXPECT_EQ(call.rgb, 0x123456u);
        EXPECT_EQ(call.opacity, 1.0);
    }
    EXPECT_EQ(surface.calls[0].kind, testing::Call::Kind::roundRect);
    EXPECT_EQ(surface.calls[3].kind, testing::Call::Kind::polygon);
    EXPECT_EQ(surface.calls[3].points.size(), 3u);
}

// Alpha is the opacity, limited to 0 to 1, times 255 and rounded: 0.075 gives 19.125 and so 0x13,
// and 0.066 gives 16.83 and so 0x11. An opacity of 2 ends at 0xFF and -1 at 0.
TEST(Colour, OpacityRoundsHalvesAwayFromZero) {
    struct Case {
        std::uint32_t rgb;
        double opacity;
        std::uint32_t argb;
    };
    const Case cases[] = {
        {0xD1F879, 1.0, 0xFFD1F879},   {0x131518, 0.0, 0x00131518},
        {0xF1F1EA, 0.5, 0x80F1F1EA},  // 127.5 rounds up
        {0xF1F1EA, 0.075, 0x13F1F1EA}, {0x8D949B, 0.066, 0x118D949B},
        {0xCBF979, 0.14, 0x24CBF979},  {0xCBF979, 0.62, 0x9ECBF979},
        {0xFFFFFF, 0.48, 0x7AFFFFFF},  {0x123456, 0.98, 0xFA123456},
        {0x123456, 2.0, 0xFF123456},   {0x123456, -1.0, 0x00123456},
        {0xFF123456, 1.0, 0xFF123456},
    };
    for (const Case& c : cases) EXPECT_EQ(argbOf(c.rgb, c.opacity), c.argb) << c.opacity;
}

}  // namespace
}  // namespace morvwin
