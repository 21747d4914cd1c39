/*
 * Checks how stereo frames become outline polygons, how those are painted, and when stored ones
 * are built again. The drawing tests feed small hand-made frame lists to buildWaveDrawing and turn
 * the points back into heights with extentsOf, so the expected values can be worked out by hand.
 * The display test changes a snapshot and asks whether its loop may still be shown. The cache
 * tests stamp a marker into the stored drawings and repeat the call: a marker that is gone means a
 * rebuild.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "editor/palette.h"
#include "editor/wave_cache.h"
#include "editor/wave_drawing.h"
#include "editor/waveforms.h"
#include "tests/editor/recording_surface.h"
#include "tests/editor/view_fixtures.h"

namespace morvwin {
namespace {

using Frames = std::vector<tl::StereoFrame>;

// The extents above and below the centre line of each column of one outline.
struct Extents {
    // One entry per column, left to right. Screen y grows downwards, so the two subtractions are
    // turned round to make both extents positive.
    std::vector<double> top, bottom;
};

// Point 0 is the left end on the centre line; then come the upper points from left to right and
// the lower ones from right to left. With 583 points there are 291 columns: 1 to 291 are the upper
// edge, and 582 is the lower point of column 0. The outline must not be empty, because size() - 1
// would wrap round.
Extents extentsOf(const std::vector<PointF>& points, double y) {
    Extents e;
    const std::size_t c = (points.size() - 1) / 2;
    for (std::size_t i = 0; i < c; ++i) e.top.push_back(y - points[1 + i].y);
    for (std::size_t i = 0; i < c; ++i) e.bottom.push_back(points[points.size() - 1 - i].y - y);
    return e;
}

// The narrow cases show a minimum: source segments 5 and 6.25 pixels wide both get 10 columns, and
// a 20 pixel bar gets 48, about 2.4 per pixel against 1.43 at 204 pixels.
TEST(WaveDrawing, ColumnCounts) {
    struct Case {
        WaveKind kind;
        double width;
        int columns;
    };
    const Case cases[] = {{WaveKind::bar, 204, 291},   {WaveKind::bar, 858, 1226}, {WaveKind::bar, 40.5, 57},
                          {WaveKind::bar, 20, 48},     {WaveKind::source, 27, 47}, {WaveKind::source, 5, 10},
                          {WaveKind::source, 6.25, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(waveColumnCount(c.kind, c.width), c.columns) << c.width;
        WaveDrawing drawing;
        buildWaveDrawing(Frames(5000, {0.1f, 0.1f}), 0, 1, 10, 50, c.width, 20, c.kind, drawing);
        // An upper and a lower point for each column, plus the starting point on the centre line.
        EXPECT_EQ(drawing.outlines[0].size(), static_cast<std::size_t>(2 * c.columns + 1));
        EXPECT_EQ(drawing.kind, c.kind);
    }
}

TEST(WaveDrawing, OutlineIsAClosedBandFromTheLeftEnd) {
    WaveDrawing drawing;
    buildWaveDrawing(Frames(4800, {0.3f, -0.2f}), 0, 1, 41, 256, 204, 37.5, WaveKind::bar, drawing);
    for (const auto& outline : drawing.outlines) {
        ASSERT_EQ(outline.size(), 2u * 291 + 1);
        EXPECT_EQ(outline[0].x, 41.0f);
        EXPECT_EQ(outline[0].y, 256.0f);
        EXPECT_FLOAT_EQ(outline[1].x, 41.0f);
        EXPECT_FLOAT_EQ(outline[291].x, 245.0f);
        EXPECT_FLOAT_EQ(outline[292].x, 245.0f);
        EXPECT_FLOAT_EQ(outline[582].x, 41.0f);
        // The first and last columns sit exactly on the two ends, so 291 columns have 290 gaps.
        // Point 146 is column 145, the middle one: 41 + 145 * 204 / 290 = 143.
        EXPECT_FLOAT_EQ(outline[146].x, static_cast<float>(41 + 145 * 204.0 / 290));
    }
    EXPECT_EQ(drawing.x, 41);
    EXPECT_EQ(drawing.y, 256);
    EXPECT_EQ(drawing.w, 204);
}

TEST(WaveDrawing, SilenceKeepsABandOfSevenTenthsOfAPixel) {
    for (const WaveKind kind : {WaveKind::bar, WaveKind::source}) {
        WaveDrawing drawing;
        buildWaveDrawing(Frames(3000, {0, 0}), 1, 3, 0, 100, 60, 15, kind, drawing);
        for (const auto& outline : drawing.outlines) {
            // A source drawing fills just its first outline. The empty ones must be skipped, since
            // extentsOf needs at least the starting point.
            if (kind == WaveKind::source && &outline != &drawing.outlines[0]) {
                EXPECT_TRUE(outline.empty());
                continue;
            }
            const Extents e = extentsOf(outline, 100);
            for (std::size_t i = 0; i < e.top.size(); ++i) {
                EXPECT_NEAR(e.top[i], 0.35, 1e-5);
                EXPECT_NEAR(e.bottom[i], 0.35, 1e-5);
            }
        }
    }
}

TEST(WaveDrawing, FiveOutlinesTakeTheirScalesAndTheFortyPixelCap) {
    // Constant frames: upper 0.4475, lower 0.3025, rms 0.3953, all against a peak of 0.5.
    WaveDrawing drawing;
    buildWaveDrawing(Frames(9000, {0.5f, -0.25f}), 0, 1, 0, 200, 100, 37.5, WaveKind::bar, drawing);
    // The upper edge weighs the left channel's magnitude at 0.79 and the right's at 0.21; the
    // lower edge swaps the weights. The sign of a sample does not matter, so -0.25 counts as 0.25.
    const double upper = 0.79 * 0.5 + 0.21 * 0.25, lower = 0.79 * 0.25 + 0.21 * 0.5;
    const double rms = std::sqrt((0.25 + 0.0625) / 2);
    struct Case {
        double g, top, bottom;
    };
    const Case cases[] = {
        {1.09, upper, lower}, {1.0, upper, lower}, {0.83, upper, lower}, {1.24, rms, rms}, {0.68, rms, rms}};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const Extents e = extentsOf(drawing.outlines[k], 200);
        // Dividing by the peak of 0.5 makes the height relative to the loudest sample. Outline 0
        // reaches 37.5 * 0.4475 * 1.09 / 0.5 = 36.6 pixels, still under the cap, so these frames
        // test the scales and the full-scale ones below test the cap.
        const double top = std::min(40.0, 37.5 * cases[k].top * cases[k].g / 0.5);
        const double bottom = std::min(40.0, 37.5 * cases[k].bottom * cases[k].g / 0.5);
        for (std::size_t i = 0; i < e.top.size(); ++i) {
            EXPECT_NEAR(e.top[i], top, 1e-4);
            EXPECT_NEAR(e.bottom[i], bottom, 1e-4);
        }
    }
    // Full scale: the glow and loudness outlines reach 40 pixels, 2.5 beyond the half height.
    buildWaveDrawing(Frames(9000, {1.0f, 1.0f}), 0, 1, 0, 200, 100, 37.5, WaveKind::bar, drawing);
    // Uncapped, this would be 37.5 * 1.09 = 40.9, and outline 3 would be 37.5 * 1.24 = 46.5.
    // Outline 1 has a scale of 1 and stays at the half height.
    EXPECT_NEAR(extentsOf(drawing.outlines[0], 200).top[10], 40, 1e-4);
    EXPECT_NEAR(extentsOf(drawing.outlines[1], 200).top[10], 37.5, 1e-4);
    EXPECT_NEAR(extentsOf(drawing.outlines[3], 200).bottom[10], 40, 1e-4);
    // A source segment is capped at its half height.
    buildWaveDrawing(Frames(9000, {1.0f, 0.2f}), 0, 1, 0, 97, 27, 15, WaveKind::source, drawing);
    // 15 * 0.832 = 12.48, from the left channel at full scale and the right at 0.2.
    EXPECT_NEAR(extentsOf(drawing.outlines[0], 97).top[3], 15 * (0.79 + 0.21 * 0.2), 1e-4);
    for (std::size_t k = 1; k < 5; ++k) EXPECT_TRUE(drawing.outlines[k].empty());
}

TEST(WaveDrawing, SegmentsAndColumnsUseIntegerDivision) {
    // 11 frames in 3 segments: [0, 3), [3, 7), [7, 11). Frame 3 is loud; by rounding it would
    // fall into segment 0.
    Frames frames(11, {0.1f, 0.1f});
    // Segment 1 starts at 11 * 1 / 3 = 3 when truncated; 3.67 rounded would be 4.
    frames[3] = {1.0f, 1.0f};
    WaveDrawing first, second;
    buildWaveDrawing(frames, 0, 3, 0, 50, 5, 15, WaveKind::source, first);
    buildWaveDrawing(frames, 1, 3, 0, 50, 5, 15, WaveKind::source, second);
    // Each segment is scaled against its own peak: the first holds nothing but 0.1 and still fills
    // the 15 pixels, whereas in the second the same 0.1 beside a 1.0 gives 1.5.
    for (const double top : extentsOf(first.outlines[0], 50).top) EXPECT_NEAR(top, 15, 1e-4);
    const Extents e = extentsOf(second.outlines[0], 50);
    // 4 frames over 10 columns: column i reads frame 4i/10 alone, so columns 0..2 see frame 3.
    for (std::size_t i = 0; i < e.top.size(); ++i) EXPECT_NEAR(e.top[i], i < 3 ? 15 : 1.5, 1e-4) << i;

    // 5 frames over 10 columns take frames 0,0,1,1,2,2,3,3,4,4.
    Frames ramp;
    // Frames rise from 0.2 to 1.0 in equal steps, so the pairs of columns should stand 2, 4, 6, 8
    // and 10 pixels high, and a column that read the wrong frame would show.
    for (int i = 0; i < 5; ++i)
        ramp.push_back({0.2f * static_cast<float>(i + 1), 0.2f * static_cast<float>(i + 1)});
    WaveDrawing drawing;
    buildWaveDrawing(ramp, 0, 1, 0, 50, 5, 10, WaveKind::source, drawing);
    const Extents r = extentsOf(drawing.outlines[0], 50);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(r.top[i], 10 * 0.2 * static_cast<double>(i / 2 + 1), 1e-4) << i;
}

// A 20 pixel bar has 48 columns, so 48 frames put exactly one frame in each, and what spreads
// beyond the loud end columns comes from smoothing alone.
TEST(WaveDrawing, SmoothingsClampAtTheEdges) {
    // One loud frame in the first and in the last of 48 one-frame columns.
    Frames frames(48, {0, 0});
    frames.front() = {1, 1};
    frames.back() = {1, 1};
    WaveDrawing drawing;
    buildWaveDrawing(frames, 0, 1, 0, 100, 20, 37.5, WaveKind::bar, drawing);
    const auto e = [&](std::size_t outline) { return extentsOf(drawing.outlines[outline], 100).top; };
    const auto scaled = [](double v, double g) { return std::max(0.35, 37.5 * v * g); };
    // Nine columns are weighted 1 2 3 4 5 4 3 2 1, sum 25, and positions beyond the edge read the
    // edge column again. Column 0 therefore sees the loud frame with 1 + 2 + 3 + 4 + 5 = 15,
    // column 1 with 10, and column 5 no longer. The five-column weights 1 2 3 2 1, sum 9, give 6,
    // 3 and 1 in the same way.
    const double tri9[] = {15.0 / 25, 10.0 / 25, 6.0 / 25, 3.0 / 25, 1.0 / 25, 0};
    const double tri5[] = {6.0 / 9, 3.0 / 9, 1.0 / 9, 0};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(e(0)[i], scaled(tri9[i], 1.09), 1e-4) << i;
        EXPECT_NEAR(e(0)[47 - i], scaled(tri9[i], 1.09), 1e-4) << i;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(e(2)[i], scaled(tri5[i], 0.83), 1e-4) << i;
        EXPECT_NEAR(e(4)[47 - i], scaled(tri5[i], 0.68), 1e-4) << i;
    }
    // Outline 1 is not smoothed: full height in the loud column and the minimum right beside it.
    EXPECT_NEAR(e(1)[0], 37.5, 1e-4);
    EXPECT_NEAR(e(1)[1], 0.35, 1e-4);
}

TEST(WaveDrawing, FillsItsOutlinesWithTheirOpacities) {
    WaveDrawing bar, source;
    buildWaveDrawing(Frames(900, {0.2f, 0.1f}), 0, 1, 41, 256, 204, 37.5, WaveKind::bar, bar);
    buildWaveDrawing(Frames(900, {0.2f, 0.1f}), 0, 1, 232, 97, 27, 15, WaveKind::source, source);
    testing::RecordingSurface surface;
    drawWaveDrawing(surface, bar, 0xCBF979);
    // Five polygons in outline order, then the centre line on top of them.
    ASSERT_EQ(surface.calls.size(), 6u);
    const double opacities[] = {0.105, 0.38, 0.42, 0.88, 0.86};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(surface.calls[k].kind, testing::Call::Kind::polygon);
        EXPECT_EQ(surface.calls[k].opacity, opacities[k]);
        EXPECT_EQ(surface.calls[k].rgb, 0xCBF979u);
    }
    const testing::Call& centre = surface.calls[5];
    EXPECT_EQ(centre.kind, testing::Call::Kind::line);
    EXPECT_EQ(centre.rgb, 0xFFFFFFu);
    EXPECT_EQ(centre.width, 0.7);
    EXPECT_EQ(centre.opacity, 0.48);
    EXPECT_EQ(centre.x, 41);
    // For a line call w holds the x of the second end, not a length: 41 + 204 = 245.
    EXPECT_EQ(centre.w, 245);
    surface.calls.clear();
    drawWaveDrawing(surface, source, 0x52DCEC);
    ASSERT_EQ(surface.calls.size(), 1u);
    EXPECT_EQ(surface.calls[0].opacity, 0.98);
}

TEST(WaveformsShown, NeedsTheSameBarCountSourceObjectAndOrder) {
    const tl::Settings settings = testing::settingsWith(16);
    const tl::ViewSnapshot view = testing::currentView(settings);
    EXPECT_TRUE(loopMayBeShown(view));

    tl::ViewSnapshot noLoop = view;
    noLoop.loop.reset();
    EXPECT_FALSE(loopMayBeShown(noLoop));

    tl::ViewSnapshot otherCount = view;
    otherCount.settings = testing::settingsWith(8);
    EXPECT_FALSE(loopMayBeShown(otherCount));

    // A copy of the same sample is another source object.
    tl::ViewSnapshot otherSource = view;
    otherSource.source = std::make_shared<tl::Source>(*view.source);
    EXPECT_FALSE(loopMayBeShown(otherSource));

    tl::ViewSnapshot lastBytes = view;
    // The last two entries in use at 16 bars, 8 and 13, so a comparison that stops short of the
    // end would miss the swap.
    std::swap(lastBytes.settings.order[14], lastBytes.settings.order[15]);
    EXPECT_FALSE(loopMayBeShown(lastBytes));

    tl::ViewSnapshot dial = view;
    dial.settings.dials[3] = 0.9f;
    // A changed dial leaves bars, source and order as they were. The older loop may stay on show
    // while a new one is rendered, although it no longer counts as current.
    dial.rendering = true;
    EXPECT_TRUE(loopMayBeShown(dial));
    EXPECT_FALSE(loopIsCurrent(dial));
    EXPECT_TRUE(loopIsCurrent(view));
}

// The bar drawings were rebuilt when the marker written into the cache is gone.
struct Marked {
    WaveCache cache;
    void mark() {
        // Overwrites x in every entry with a value far from the positions used here. Building a
        // drawing sets x again, which is how the two checks below tell a rebuild from a reuse.
        for (auto& d : cache.drawings) d.x = -1000;
    }
    bool barsRebuilt() const { return cache.drawings[WaveCache::firstBarEntry].x != -1000; }
    bool sourceRebuilt() const { return cache.drawings[0].x != -1000; }
};

TEST(WaveCacheKeys, BarsRebuildOnNewLoopGenerationOrBarCount) {
    Marked m;
    tl::ViewSnapshot view = testing::currentView(testing::settingsWith(4), 11);
    ASSERT_TRUE(updateBarDrawings(m.cache, view));
    EXPECT_EQ(m.cache.barCount, 4);
    EXPECT_EQ(m.cache.loopGeneration, 11u);
    // The second of four bars: each is 204 wide and they start 218 apart, leaving a gap of 14.
    EXPECT_DOUBLE_EQ(m.cache.drawings[WaveCache::firstBarEntry + 1].x, 41 + 218);
    EXPECT_DOUBLE_EQ(m.cache.drawings[WaveCache::firstBarEntry + 1].w, 204);
    EXPECT_DOUBLE_EQ(m.cache.drawings[WaveCache::firstBarEntry + 1].y, 256);

    m.mark();
    tl::ViewSnapshot dial = view;
    dial.settings.dials[0] = 0.1f;
    ASSERT_TRUE(updateBarDrawings(m.cache, dial));
    EXPECT_FALSE(m.barsRebuilt()) << "a dial change keeps the drawings";

    view.loop = testing::loopFor(view.settings, view.source, 12);
    ASSERT_TRUE(updateBarDrawings(m.cache, view));
    EXPECT_TRUE(m.barsRebuilt());
    EXPECT_EQ(m.cache.loopGeneration, 12u);

    m.mark();
    tl::ViewSnapshot eight = testing::currentView(testing::settingsWith(8), 12);
    // currentView makes a source of its own. Sharing the first view's source and generation leaves
    // the bar count as the difference from what the cache holds.
    eight.source = view.source;
    eight.loop = testing::loopFor(eight.settings, view.source, 12);
    ASSERT_TRUE(updateBarDrawings(m.cache, eight));
    EXPECT_TRUE(m.barsRebuilt()) << "same generation, other bar count";
    EXPECT_EQ(m.cache.barCount, 8);

    m.mark();
    tl::ViewSnapshot reseeded = eight;
    // The loop keeps the old order, so it no longer matches the settings. The update has to return
    // false and leave the stored drawings alone.
    std::swap(reseeded.settings.order[0], reseeded.settings.order[1]);
    EXPECT_FALSE(updateBarDrawings(m.cache, reseeded));
    EXPECT_FALSE(m.barsRebuilt()) << "nothing is built while the loop is hidden";
}

TEST(WaveCacheKeys, SourceRebuildsOnNewSourceObjectOrBarCount) {
    Marked m;
    testing::RecordingSurface surface;
    tl::ViewSnapshot view = testing::currentView(testing::settingsWith(4));
    drawSourceDrawings(m.cache, view, surface);
    EXPECT_EQ(surface.calls.size(), 4u);
    EXPECT_EQ(m.cache.sourceSegmentCount, 4);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(surface.calls[i].rgb, colour::section(static_cast<int>(i)));
        // Four segments start 29 apart and are 27 wide. With 16 bars below, the step is 7.25 and
        // the width 6.25; both divide the same 116 pixels, as 4 * 29 = 16 * 7.25.
        EXPECT_DOUBLE_EQ(m.cache.drawings[i].x, 232 + 29.0 * static_cast<double>(i));
        EXPECT_DOUBLE_EQ(m.cache.drawings[i].w, 27);
        EXPECT_DOUBLE_EQ(m.cache.drawings[i].y, 97);
    }

    m.mark();
    drawSourceDrawings(m.cache, view, surface);
    EXPECT_FALSE(m.sourceRebuilt());

    view.source = std::make_shared<tl::Source>(*view.source);
    drawSourceDrawings(m.cache, view, surface);
    EXPECT_TRUE(m.sourceRebuilt()) << "a new source object, even with the same frames";

    m.mark();
    view.settings = testing::settingsWith(16);
    view.settings.mapped = 0;
    // The surface adds to its list on every draw, so the twelve calls of the first three draws
    // must go before the sixteen are counted.
    surface.calls.clear();
    drawSourceDrawings(m.cache, view, surface);
    EXPECT_TRUE(m.sourceRebuilt());
    ASSERT_EQ(surface.calls.size(), 16u);
    for (const auto& call : surface.calls) EXPECT_EQ(call.rgb, 0xC1B1FEu);
    EXPECT_DOUBLE_EQ(m.cache.drawings[15].x, 232 + 15 * 7.25);
    EXPECT_DOUBLE_EQ(m.cache.drawings[15].w, 6.25);
}

TEST(WaveCacheKeys, AReplacedSourceIsNotKeptAlive) {
    WaveCache cache;
    testing::RecordingSurface surface;
    std::weak_ptr<const tl::Source> watch;
    {
        tl::ViewSnapshot view = testing::currentView(testing::settingsWith(2));
        watch = view.source;
        drawSourceDrawings(cache, view, surface);
        updateBarDrawings(cache, view);
    }
    EXPECT_TRUE(watch.expired());
    // A new source that may reuse the freed address is still built afresh.
    Marked m;
    m.cache = cache;
    m.mark();
    tl::ViewSnapshot next = testing::currentView(testing::settingsWith(2));
    drawSourceDrawings(m.cache, next, surface);
    EXPECT_TRUE(m.sourceRebuilt());
}

TEST(WaveCache, IsAPlainMovableMember) {
    static_assert(std::is_default_constructible_v<WaveCache>);
    static_assert(std::is_nothrow_move_constructible_v<WaveCache>);
    WaveCache cache;
    EXPECT_EQ(cache.barCount, 0);
    EXPECT_EQ(cache.sourceSegmentCount, 0);
    // An empty cache refers to no source, so it has nothing that a first drawing could be mistaken
    // for.
    EXPECT_TRUE(cache.source.expired());
    WaveCache moved = std::move(cache);
    EXPECT_EQ(moved.drawings.size(), 32u);
}

}  // namespace
}  // namespace morvwin
