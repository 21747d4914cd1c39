// The editor at display scales: sizes, mouse positions back in layout pixels, the scaling
// surface, whole frames at 1.5 and 2 through the recording surface, and the hit test at scaled
// mouse positions.
#include "editor/view_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/hit_test.h"
#include "editor/layout.h"
#include "editor/painter.h"
#include "editor/primitive_shapes.h"
#include "editor/waveforms.h"
#include "tests/editor/recording_surface.h"
#include "tests/editor/view_fixtures.h"

namespace morvwin {
namespace {

using testing::Call;
using testing::RecordingSurface;

// Follows the scale in both directions, from single numbers up to whole frames. For drawing,
// ScaledFrame hands a snapshot to paintEditor, which draws in layout pixels on a ScaledSurface,
// and that passes scaled calls to a RecordingSurface whose list the tests read. A frame painted at
// factor 1 serves as the reference for the scaled ones. For the mouse, device pixels are worked
// out from a control's layout rectangle, turned back by layoutCoordinate and given to hitTest,
// which must name that same control. The waveform cache lives as long as its ScaledFrame, so
// repeated paints show what is kept and what is rebuilt.
TEST(ViewScale, FactorsFromOneToFour) {
    struct Case {
        double factor;
        bool taken;
    };
    // Both ends belong to the range: 1 and 4 are taken, 0.999 and 4.01 are not. NaN needs its own
    // case because every ordered comparison with it is false, so a check that only rejects values
    // below 1 or above 4 would let it through.
    const Case cases[] = {{1, true},     {1.25, true}, {2, true},   {4, true},
                          {0.999, false}, {0.5, false}, {4.01, false}, {0, false},
                          {-2, false},    {std::numeric_limits<double>::quiet_NaN(), false},
                          {std::numeric_limits<double>::infinity(), false}};
    for (const Case& c : cases) EXPECT_EQ(isScaleFactor(c.factor), c.taken) << c.factor;
}

// The factor is the DPI over 96, held to the range: 120 gives 1.25, 480 would give 5 and is held
// at 4, while 72 would give 0.75 and is raised to 1, as is 0.
TEST(ViewScale, DpiGivesAFactorWithinOneToFour) {
    struct Case {
        unsigned dpi;
        double factor;
    };
    const Case cases[] = {{96, 1}, {120, 1.25}, {144, 1.5}, {192, 2}, {288, 3}, {384, 4},
                          {480, 4}, {72, 1},    {0, 1}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(scaleForDpi(c.dpi), c.factor) << c.dpi;
}

// The 1.33 case pins rounding to nearest: 940 * 1.33 is 1250.2 and goes down to 1250, while 672 *
// 1.33 is 893.76 and goes up to 894.
TEST(ViewScale, LengthsRoundToWholePixels) {
    struct Case {
        double factor;
        int width, height;
    };
    const Case cases[] = {{1, 940, 672}, {1.25, 1175, 840}, {1.5, 1410, 1008}, {1.75, 1645, 1176},
                          {2, 1880, 1344}, {1.33, 1250, 894}, {4, 3760, 2688}};
    for (const Case& c : cases) {
        EXPECT_EQ(scaledLength(frameWidth, c.factor), c.width) << c.factor;
        EXPECT_EQ(scaledLength(frameHeight, c.factor), c.height) << c.factor;
    }
}

// The expected values are the floor of (device + 0.5) / factor, that is, the layout pixel under
// the device pixel's centre. Device 1 at 1.5 gives 1.5 / 1.5 = 1, where its left edge alone would
// give 0. Negative positions, left of or above the window, must round down too: -1 at 2 gives
// -0.25 and so -1, where cutting towards zero would put it inside the window at 0.
TEST(ViewScale, MousePositionsComeBackToTheLayoutPixelUnderThem) {
    struct Case {
        int device;
        double factor;
        int layout;
    };
    const Case cases[] = {{0, 1, 0},     {939, 1, 939},  {-3, 1, -3},   {0, 2, 0},    {1, 2, 0},
                          {2, 2, 1},     {1879, 2, 939}, {-1, 2, -1},   {-2, 2, -1},  {-3, 2, -2},
                          {1, 1.5, 1},   {2, 1.5, 1},    {3, 1.5, 2},   {1409, 1.5, 939}};
    for (const Case& c : cases)
        EXPECT_EQ(layoutCoordinate(c.device, c.factor), c.layout) << c.device << " at " << c.factor;
}

// Opacity, colour, alignment and weight are not lengths and must pass unchanged. Doubling is exact
// in binary, so the values can be compared without a tolerance.
TEST(ScaledSurface, ScalesEveryPositionSizeAndPen) {
    RecordingSurface recorded;
    ScaledSurface scaled(recorded, 2);
    scaled.line(1, 2, 3, 4, 0x112233, 1.5, 0.5);
    scaled.roundRect(10, 20, 30, 40, 0x445566, 8, 0.25, false);
    scaled.roundRect(10, 20, 30, 40, 0x445566, 8, 1, true);
    scaled.text("Seed", 5, 6, 70, 18, 12.5, 0xF1F1EA, Align::centre, true);
    scaled.polygon({{1, 2}, {3, 4}, {5, 0.5f}}, 0x778899, 0.98);
    ASSERT_EQ(recorded.calls.size(), 5u);
    const Call& line = recorded.calls[0];
    EXPECT_EQ(std::vector<double>({line.x, line.y, line.w, line.h, line.width, line.opacity}),
              std::vector<double>({2, 4, 6, 8, 3, 0.5}));
    const Call& fill = recorded.calls[1];
    EXPECT_EQ(std::vector<double>({fill.x, fill.y, fill.w, fill.h, fill.radius, fill.opacity, fill.width}),
              std::vector<double>({20, 40, 60, 80, 16, 0.25, 0}));
    // The recorder notes a pen of 1 for every outline that arrives through roundRect, so a width
    // of 2 proves that the scaling surface passed this one on through outlineRoundRect.
    const Call& outline = recorded.calls[2];
    EXPECT_TRUE(outline.outline);
    EXPECT_EQ(outline.width, 2) << "the outline's pen is 1 layout pixel";
    const Call& text = recorded.calls[3];
    EXPECT_EQ(std::vector<double>({text.x, text.y, text.w, text.h, text.size}),
              std::vector<double>({10, 12, 140, 36, 25}));
    EXPECT_EQ(text.text, "Seed");
    EXPECT_TRUE(text.bold);
    const Call& polygon = recorded.calls[4];
    ASSERT_EQ(polygon.points.size(), 3u);
    EXPECT_EQ(polygon.points[2].x, 10);
    EXPECT_EQ(polygon.points[2].y, 1);
}

// In layout pixels the dial's arc fills a box of 46 around its centre: the left edge is 100 - 23 =
// 77, and the width becomes 46 * 1.5 = 69. The pen scales with it, but the angles are the same at
// every factor.
TEST(ScaledSurface, DialArcPadlockAndGlyphsAreDrawnFromScaledParts) {
    RecordingSurface recorded;
    ScaledSurface scaled(recorded, 1.5);
    scaled.drawDialArc(100, 200, 0.5, 0xD1F879);
    ASSERT_EQ(recorded.calls.size(), 1u);
    const Call& arc = recorded.calls[0];
    EXPECT_EQ(arc.kind, Call::Kind::arc);
    EXPECT_EQ(std::vector<double>({arc.x, arc.y, arc.w, arc.h, arc.width, arc.startDeg, arc.sweepDeg}),
              std::vector<double>({1.5 * 77, 1.5 * 177, 69, 69, 1.5 * 2.9, 131, 139}));
    EXPECT_TRUE(arc.roundCaps);
    recorded.calls.clear();
    scaled.drawDialArc(100, 200, 0, 0xD1F879);
    EXPECT_TRUE(recorded.calls.empty()) << "a value of 0 draws nothing";

    // Each part of a padlock or glyph lands where the 1x part lies, times the factor.
    for (int glyph : {1, 5, 6, 8, 9, 13, 14, 15, -1, 100}) {
        // Starts each glyph with an empty list, so that record i belongs to part i. The count is
        // taken from glyphParts, also for the ids -1 and 100.
        recorded.calls.clear();
        scaled.drawGlyph(glyph, 40, 60, 0xADB1B4);
        const ShapeParts parts = glyphParts(glyph, 40, 60);
        ASSERT_EQ(static_cast<int>(recorded.calls.size()), parts.count) << "glyph " << glyph;
        for (int i = 0; i < parts.count; ++i) {
            const ShapePart& part = parts.parts[static_cast<std::size_t>(i)];
            const Call& call = recorded.calls[static_cast<std::size_t>(i)];
            // A triangle is recorded as a polygon, whose x, y, w and h stay 0, so only its points
            // can be compared. They are floats, hence the float comparison.
            if (part.kind == ShapePart::Kind::triangle) {
                EXPECT_FLOAT_EQ(call.points[1].x, 1.5f * part.points[1].x);
                continue;
            }
            EXPECT_DOUBLE_EQ(call.x, 1.5 * part.x1) << "glyph " << glyph << " part " << i;
            // The recorder keeps a line's second end in w and h, so h is compared with y2 and not
            // with a height.
            EXPECT_DOUBLE_EQ(call.h, 1.5 * part.y2) << "glyph " << glyph << " part " << i;
        }
    }
    recorded.calls.clear();
    scaled.drawLockIcon(10, 20, true, 0xC1B1FE);
    const ShapeParts lock = lockIconParts(10, 20, true);
    ASSERT_EQ(static_cast<int>(recorded.calls.size()), lock.count);
    // The shackle's box and pen scale like the dial's arc, but its ends are flat where the dial's
    // are round.
    const auto arcs = recorded.ofKind(Call::Kind::arc);
    ASSERT_EQ(arcs.size(), 1u) << "the shackle";
    EXPECT_DOUBLE_EQ(arcs[0]->w, 1.5 * 5.2);
    EXPECT_DOUBLE_EQ(arcs[0]->width, 1.5 * 1.25);
    EXPECT_FALSE(arcs[0]->roundCaps);
}

// One frame painted through the scaling surface, as the frame procedure does.
struct ScaledFrame {
    tl::ViewSnapshot view = testing::currentView(testing::settingsWith(4));
    PaneLook look;
    WaveCache cache;
    RecordingSurface surface;

    explicit ScaledFrame(bool hasSink = true) { look.hasSink = hasSink; }
    // The view and cache carry over from one paint to the next, while the recorded calls are
    // replaced. The returned reference is to that one surface, so a caller that needs an earlier
    // frame must copy its calls before painting again.
    RecordingSurface& paint(double factor) {
        surface.calls.clear();
        // The factor goes to the painter as well as to the surface: the surface scales
        // coordinates, while the waveforms need it to choose their number of columns.
        look.scale = factor;
        ScaledSurface scaled(surface, factor);
        paintEditor(scaled, cache, view, {}, look);
        return surface;
    }
};

// Lengths must match after multiplying by the factor; kind, colour, text and opacity must match as
// they are. Points are not compared, so polygons need a check of their own.
bool scaledCopy(const Call& base, const Call& at, double f) {
    auto same = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    return base.kind == at.kind && base.rgb == at.rgb && base.text == at.text && same(base.x * f, at.x) &&
           same(base.y * f, at.y) && same(base.w * f, at.w) && same(base.h * f, at.h) &&
           same(base.radius * f, at.radius) && same(base.width * f, at.width) && same(base.size * f, at.size) &&
           same(base.opacity, at.opacity);
}

TEST(ScaledFrame, EveryCallIsTheLayoutTimesTheFactor) {
    for (const bool hasSink : {true, false}) {
        for (const double f : {1.5, 2.0}) {
            SCOPED_TRACE(std::string(hasSink ? "with a sink" : "without") + " at " + std::to_string(f));
            // Two separate frames, each with its own cache, so the reference at factor 1 leaves no
            // drawings behind for the scaled one.
            ScaledFrame base(hasSink), scaled(hasSink);
            const std::vector<Call> layout = base.paint(1).calls;
            const std::vector<Call>& drawn = scaled.paint(f).calls;
            ASSERT_EQ(layout.size(), drawn.size());
            int texts = 0;
            for (std::size_t i = 0; i < layout.size(); ++i) {
                // Polygons still count towards the equal sizes above, but a waveform has more
                // points at a larger scale and so is no multiple of its 1x shape.
                if (layout[i].kind == Call::Kind::polygon) continue;  // the waveforms: below
                EXPECT_TRUE(scaledCopy(layout[i], drawn[i], f)) << "call " << i << " " << layout[i].text;
                texts += layout[i].kind == Call::Kind::text;
            }
            // Keeps the loop from passing on a frame that drew next to nothing.
            EXPECT_GT(texts, 40);
        }
    }
}

TEST(ScaledFrame, ControlRectanglesAndTextSizesAreScaled) {
    ScaledFrame frame;
    const RecordingSurface& drawn = frame.paint(2);
    for (ControlId id : {control::undo, control::shuffleDials, control::reset, control::saveWav,
                         control::dragExport, control::vortel, control::mode, control::preview}) {
        // The second argument must agree with the frame's hasSink, which is true by default, since
        // the layout depends on it.
        const Rect r = controlRect(id, true);
        EXPECT_FALSE(drawn.rects(2 * r.x, 2 * r.y, 2 * r.w, 2 * r.h).empty()) << "control " << id;
    }
    // The lookup gives null for a text drawn twice as well as for a missing one, so the check
    // below also demands that the title is drawn exactly once. Its expected numbers are twice 62,
    // 13, 207, 42 and 25.
    const Call* title = drawn.text("MORV TESK 1.0");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::vector<double>({title->x, title->y, title->w, title->h, title->size}),
              std::vector<double>({124, 26, 414, 84, 50}));
    const Call* vortel = drawn.text("VORTEL");
    ASSERT_NE(vortel, nullptr);
    EXPECT_EQ(vortel->size, 30);
    const Call* background = drawn.calls.empty() ? nullptr : &drawn.calls.front();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(std::vector<double>({background->w, background->h}), std::vector<double>({1880, 1344}));
}

TEST(ScaledFrame, WaveformColumnsFollowTheDrawnWidth) {
    ScaledFrame frame;
    const BarGeometry bar = barGeometry(4, 0);
    for (const double f : {1.0, 1.5, 2.0}) {
        const RecordingSurface& drawn = frame.paint(f);
        // More than three points leaves out the triangles that are parts of glyphs, so that only
        // waveform bands remain.
        const auto polygons =
            drawn.where([](const Call& c) { return c.kind == Call::Kind::polygon && c.points.size() > 3; });
        // Four source slices, then five outlines per bar; each band is 2 C + 1 points.
        ASSERT_EQ(polygons.size(), 4u + 4u * 5u) << f;
        // The source strip of 116 layout pixels is split into 4 slices of 29, each drawn 2
        // narrower: 27 wide, or 54 at factor 2. The factor is applied before the columns are
        // counted, so the detail follows the window's pixels.
        const auto sourceColumns = waveColumnCount(WaveKind::source, (116.0 / 4 - 2) * f);
        const auto barColumns = waveColumnCount(WaveKind::bar, (bar.width - 10) * f);
        EXPECT_EQ(polygons[0]->points.size(), static_cast<std::size_t>(2 * sourceColumns + 1)) << f;
        // Indices 0 to 3 are the source slices, so 4 is the first outline of the first bar. The
        // wave is inset by 5 layout pixels at each end of the bar, which is where the 10 in the
        // width comes from.
        EXPECT_EQ(polygons[4]->points.size(), static_cast<std::size_t>(2 * barColumns + 1)) << f;
        // The band starts at the bar's left end on its centre line, in window pixels.
        EXPECT_FLOAT_EQ(polygons[4]->points[0].x, static_cast<float>((bar.x + 5) * f));
        EXPECT_FLOAT_EQ(polygons[4]->points[0].y, static_cast<float>(256 * f));
        EXPECT_EQ(frame.cache.barScale, f);
        EXPECT_EQ(frame.cache.sourceScale, f);
    }
    // The first of four bars is 214 layout pixels wide, so its wave takes 204, or 408 at factor 2.
    // With 583 columns, a band has 2 * 583 + 1 = 1167 points.
    EXPECT_EQ(waveColumnCount(WaveKind::bar, 2 * (bar.width - 10)), 583) << "204 pixels drawn as 408";
}

TEST(ScaledFrame, DrawingsAreRebuiltOnlyWhenTheScaleChanges) {
    ScaledFrame frame;
    frame.paint(2);
    // Read before the outline is cleared, to compare with the rebuilt one at the end.
    const std::size_t columns = frame.cache.drawings[WaveCache::firstBarEntry].outlines[1].size();
    // A drawing altered behind the cache's back shows whether the next frame rebuilt it.
    frame.cache.drawings[WaveCache::firstBarEntry].outlines[1].clear();
    // Entry 0 is a source drawing. The cache keeps separate scales for source and bars, so both
    // need to be shown kept and then rebuilt.
    frame.cache.drawings[0].outlines[0].clear();
    frame.paint(2);
    EXPECT_TRUE(frame.cache.drawings[WaveCache::firstBarEntry].outlines[1].empty()) << "kept at the same scale";
    EXPECT_TRUE(frame.cache.drawings[0].outlines[0].empty());
    frame.paint(1.5);
    EXPECT_FALSE(frame.cache.drawings[WaveCache::firstBarEntry].outlines[1].empty()) << "rebuilt for 1.5";
    EXPECT_FALSE(frame.cache.drawings[0].outlines[0].empty());
    // Fewer points than at factor 2 shows that the outline was made for the new width, not merely
    // filled in again.
    EXPECT_LT(frame.cache.drawings[WaveCache::firstBarEntry].outlines[1].size(), columns);
}

// The first and last device pixels whose centres lie inside a control, and its middle one.
struct DevicePoint {
    int x, y;
};
// The smallest pixel p with p + 0.5 >= from * f. An edge at 5 with factor 1.5 lies at 7.5, which
// gives pixel 7: its centre is exactly on the edge and counts as inside.
int firstInside(double from, double f) {
    return static_cast<int>(std::ceil(from * f - 0.5));
}
// The largest pixel p with p + 0.5 < to * f. For the same edge at 7.5 this gives 6, so of two
// rectangles that share an edge, each device pixel belongs to just one.
int lastInside(double to, double f) {
    return static_cast<int>(std::ceil(to * f - 0.5)) - 1;
}
// The four corners come first and the middle last; the control test relies on that order when it
// drops the middle. A span from 10 to 20 at factor 1.5 gives pixels 15 to 29, with 22 as the
// middle.
std::vector<DevicePoint> insidePoints(const Rect& r, double f) {
    const int left = firstInside(r.x, f), top = firstInside(r.y, f);
    const int right = lastInside(r.x + r.w, f), bottom = lastInside(r.y + r.h, f);
    return {{left, top}, {right, top}, {left, bottom}, {right, bottom}, {(left + right) / 2, (top + bottom) / 2}};
}

ControlId hitAt(const DevicePoint& p, double f, int bars, bool hasSink) {
    return hitTest(layoutCoordinate(p.x, f), layoutCoordinate(p.y, f), bars, hasSink);
}

TEST(ScaledHitTest, EveryControlAnswersWhereItIsDrawn) {
    std::vector<ControlId> ids;
    // Walks every value between the two names, so a control added between them is tested as well
    // and must either answer on its rectangle or have a width of 0.
    for (ControlId id = control::loadSample; id <= control::vortel; ++id) ids.push_back(id);
    for (ControlId id = 20; id <= 23; ++id) ids.push_back(id);
    for (ControlId id = 30; id <= 34; ++id) ids.push_back(id);
    for (ControlId id = 40; id <= 51; ++id) ids.push_back(id);
    for (ControlId id = 60; id <= 71; ++id) ids.push_back(id);
    for (const double f : {1.0, 1.5, 2.0}) {
        for (const bool hasSink : {true, false}) {
            for (ControlId id : ids) {
                const Rect r = controlRect(id, hasSink);
                if (r.w == 0) continue;  // Sync and mode without a sink
                // The source box's corners are its own; its middle is Demo's neighbour.
                std::vector<DevicePoint> points = insidePoints(r, f);
                if (id == control::loadSample) points.pop_back();
                for (const DevicePoint& p : points)
                    EXPECT_EQ(hitAt(p, f, 4, hasSink), id)
                        << "control " << id << " at (" << p.x << ", " << p.y << ") at " << f;
            }
        }
    }
}

TEST(ScaledHitTest, BarsAndTheirHeadersAtScaledPositions) {
    for (const double f : {1.5, 2.0}) {
        for (const int bars : {1, 2, 4, 8, 16}) {
            for (int j = 0; j < bars; ++j) {
                // Mouse positions resolve to whole layout pixels: the half pixel at the edge of a
                // bar that starts or ends between pixels (16 bars) answers as it does at 1x.
                const BarGeometry g = barGeometry(bars, j);
                // Shrinks the bar to the layout pixels it covers fully: one from 15.5 to 65.75
                // would be tested from 16 to 65, a width of 49.
                const double x = std::ceil(g.x), width = std::floor(g.x + g.width) - x;
                const Rect header{x, BarGeometry::top, width, BarGeometry::headerHeight};
                // The body starts on the very line where the header ends. The bottom points of one
                // and the top points of the other thus check that the boundary falls on the right
                // device row.
                const Rect body{x, BarGeometry::top + BarGeometry::headerHeight, width,
                                BarGeometry::height - BarGeometry::headerHeight};
                for (const DevicePoint& p : insidePoints(header, f))
                    EXPECT_EQ(hitAt(p, f, bars, true), control::firstBarHeader + j) << bars << " bars, " << j;
                for (const DevicePoint& p : insidePoints(body, f))
                    EXPECT_EQ(hitAt(p, f, bars, true), control::firstBarBody + j) << bars << " bars, " << j;
            }
        }
    }
    // Between two bars, at 2x, the gap stays a gap.
    const BarGeometry first = barGeometry(4, 0);
    // Two device pixels past the bar's right edge is one layout pixel past it at this factor, and
    // row 500 comes back as layout row 250.
    EXPECT_EQ(hitAt({static_cast<int>(2 * (first.x + first.width)) + 2, 2 * 250}, 2, 4, true), control::none);
}

}  // namespace
}  // namespace morvwin
