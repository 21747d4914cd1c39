// The editor window at a display scale: its size, controls answering where they are drawn, the
// text-entry box and the bar lane's repaint at scaled positions.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "editor/hit_test.h"
#include "editor/layout.h"
#include "editor/pane_win.h"
#include "editor/refresh_check.h"
#include "tests/editor/recording_sink.h"
#include "tests/editor/window_fixture_win.h"

namespace {

using namespace morvwin;

// Checks that the pane's size, hit testing, entry box and repaints follow the display scale by
// sending window messages to a real pane at device positions. Tests take rectangles in unscaled
// layout units, multiply them by the factor they have just set, and read the outcome from the
// pane's hover, the engine or the calls the sink recorded. The fixture waits for the engine to
// render before it creates the pane. Teardown removes the pane while its parent, the engine and
// the sink still exist.
class PaneScaleTest : public ::testing::Test {
  protected:
    // At 2x the editor measures 1880 by 1344, twice 940 by 672, so a 1900 by 1400 parent holds it
    // unclipped.
    void SetUp() override {
        // Large enough to hold the editor at 2x.
        parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1900, 1400, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        ASSERT_TRUE(wintest::waitForRender(engine));
        pane = createPane(parent, &engine, &sink);
        ASSERT_NE(pane, nullptr);
        window = pane->windowHandle();
    }
    // GoogleTest runs this even after a failed assertion in SetUp, so the pane may still be null
    // here.
    void TearDown() override {
        if (pane != nullptr) destroyPane(pane);
        DestroyWindow(parent);
        wintest::pump();
    }
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    SIZE client() const {
        RECT box{};
        GetClientRect(window, &box);
        return {box.right, box.bottom};
    }
    // The device pixel at the centre of a control drawn at the factor.
    static POINT centreOf(const Rect& r, double f) {
        // The factor is applied before the cast drops the fraction: a centre at 11.5 gives 17.25
        // and then pixel 17 at 1.5, where truncating first would give 16.
        return {static_cast<LONG>((r.x + r.w / 2) * f), static_cast<LONG>((r.y + r.h / 2) * f)};
    }

    tl::Engine engine;
    RecordingSink sink;
    HWND parent = nullptr;
    Pane* pane = nullptr;
    HWND window = nullptr;
};

// A refused factor must leave both the stored scale and the window's size alone, so the loop
// checks the two after every refusal. NaN is in the list because it compares false with
// everything, which lets it slip through a plain test for below one or above four. The accepted
// 1.5 gives 940 * 1.5 = 1410 by 672 * 1.5 = 1008.
TEST_F(PaneScaleTest, TakesFactorsFromOneToFourAndKeepsItsScaleOtherwise) {
    EXPECT_EQ(paneScale(pane), 1.0) << "a DPI-unaware test program sees 96 DPI";
    ASSERT_TRUE(setPaneScale(pane, 1.5));
    EXPECT_EQ(std::vector<LONG>({client().cx, client().cy}), std::vector<LONG>({1410, 1008}));
    for (const double refused : {0.5, 4.5, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(setPaneScale(pane, refused)) << refused;
        EXPECT_EQ(paneScale(pane), 1.5);
        EXPECT_EQ(client().cx, 1410);
    }
    // Both calls accept a null pane: setting reports failure and reading gives the unscaled
    // factor.
    EXPECT_FALSE(setPaneScale(nullptr, 2.0));
    EXPECT_EQ(paneScale(nullptr), 1.0);
    ASSERT_TRUE(setPaneScale(pane, 1.0));
    EXPECT_EQ(std::vector<LONG>({client().cx, client().cy}), std::vector<LONG>({940, 672}));
}

// Hover serves as the probe because a move message shows which control the pane finds at a point
// without pressing it, so one test can visit many controls without changing the engine.
TEST_F(PaneScaleTest, EveryKindOfControlAnswersWhereItIsDrawn) {
    const ControlId ids[] = {control::loadSample, control::demo, control::tempo, control::sync, control::mode,
                             control::preview, control::seed, control::undo, control::dryWet,
                             control::vortel, 22, 32, 43, 61};
    for (const double f : {1.5, 2.0}) {
        ASSERT_TRUE(setPaneScale(pane, f));
        for (const ControlId id : ids) {
            const Rect r = controlRect(id, true);
            // The source box's centre lies beside Demo; its upper left part is its own.
            const POINT at = id == control::loadSample ? POINT{static_cast<LONG>(40 * f), static_cast<LONG>(80 * f)}
                                                       : centreOf(r, f);
            wintest::send(window, WM_MOUSEMOVE, at.x, at.y);
            EXPECT_EQ(pane->hover(), id) << "at " << f;
        }
        const int bars = tl::viewSnapshot(engine).settings.barCount;
        const BarGeometry bar = barGeometry(bars, 1);
        // Both points lie 30 units into the bar with index 1. Height 190 falls in its header and
        // 280 in its body, which at 1.5 are device rows 285 and 420.
        wintest::send(window, WM_MOUSEMOVE, static_cast<int>((bar.x + 30) * f), static_cast<int>(190 * f));
        EXPECT_EQ(pane->hover(), control::firstBarHeader + 1) << "at " << f;
        wintest::send(window, WM_MOUSEMOVE, static_cast<int>((bar.x + 30) * f), static_cast<int>(280 * f));
        EXPECT_EQ(pane->hover(), control::firstBarBody + 1) << "at " << f;
    }
}

TEST_F(PaneScaleTest, ClicksPressTheControlDrawnThere) {
    ASSERT_TRUE(setPaneScale(pane, 1.5));
    const POINT preview = centreOf(controlRect(control::preview, true), 1.5);
    wintest::click(window, preview.x, preview.y);
    EXPECT_EQ(engine.preview.load(), 1);
    // At 1x that point lies off the editor's right edge, over nothing.
    ASSERT_TRUE(setPaneScale(pane, 1.0));
    // hitTest works in unscaled editor units, so handing it the device point unchanged asks what a
    // 1x editor has there.
    EXPECT_EQ(hitTest(preview.x, preview.y, 4, true), control::none);
    ASSERT_TRUE(setPaneScale(pane, 2.0));
    const POINT vortel = centreOf(controlRect(control::vortel, true), 2.0);
    wintest::click(window, vortel.x, vortel.y);
    // The single call comes from VORTEL, which shows that the earlier press of Preview did not
    // mark anything dirty.
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
}

// One notch adds 0.02 and stops at 1, so a dial at 0.50 should read 0.52. The other eleven dials
// are compared as well, since a pointer converted with the wrong scale could turn a neighbour
// instead.
TEST_F(PaneScaleTest, TheWheelTurnsTheDialDrawnUnderThePointer) {
    ASSERT_TRUE(setPaneScale(pane, 2.0));
    const tl::Settings before = tl::viewSnapshot(engine).settings;
    POINT at = centreOf(controlRect(control::firstDial + 3, true), 2.0);
    ClientToScreen(window, &at);  // the wheel's position is on the screen
    EXPECT_EQ(SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(at.x, at.y)), 0);
    const tl::Settings after = tl::viewSnapshot(engine).settings;
    for (int dial = 0; dial < 12; ++dial)
        EXPECT_NEAR(after.dials[dial], dial == 3 ? std::min(1.0f, before.dials[dial] + 0.02f) : before.dials[dial],
                    1e-6)
            << dial;
}

TEST_F(PaneScaleTest, TheEntryBoxOpensOverTheScaledTempoBox) {
    ASSERT_TRUE(setPaneScale(pane, 2.0));
    const Rect tempo = controlRect(control::tempo, true);
    const POINT at = centreOf(tempo, 2.0);
    wintest::click(window, at.x, at.y);
    HWND box = GetDlgItem(window, entryControlId);
    ASSERT_NE(box, nullptr);
    RECT placed{};
    GetWindowRect(box, &placed);
    // GetWindowRect answers in screen coordinates. Passing the RECT as two points converts both of
    // its corners to the pane's client area.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    // The entry box sits 3 units inside the tempo box at either side and runs from 6 to 30 units
    // below its top, so its height of 24 units becomes 48 pixels.
    EXPECT_EQ(std::vector<LONG>({placed.left, placed.top, placed.right, placed.bottom}),
              std::vector<LONG>({static_cast<LONG>(2 * (tempo.x + 3)), static_cast<LONG>(2 * (tempo.y + 6)),
                                 static_cast<LONG>(2 * (tempo.x + tempo.w - 3)),
                                 static_cast<LONG>(2 * (tempo.y + 30))}));
    SendMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
}

// The height of the font an open entry box draws with.
LONG entryFontHeight(HWND window) {
    LOGFONTW face{};
    const auto font = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(window, entryControlId), WM_GETFONT, 0, 0));
    return GetObjectW(font, sizeof face, &face) == sizeof face ? face.lfHeight : 0;
}

TEST_F(PaneScaleTest, TheEntryBoxTextGrowsWithTheScale) {
    LOGFONTW stock{};
    ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock), int{sizeof stock});
    ASSERT_NE(stock.lfHeight, 0);
    // The factors go up, down and back to 1, so a font scaled from the previous one instead of the
    // stock font would drift. With a stock height of -11, 2.0 expects -22 and 1.5 expects -17, as
    // lround takes -16.5 away from zero.
    for (const double f : {1.0, 2.0, 1.5, 1.0}) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(setPaneScale(pane, f));
        const POINT at = centreOf(controlRect(control::seed, true), f);
        wintest::click(window, at.x, at.y);
        ASSERT_NE(GetDlgItem(window, entryControlId), nullptr);
        EXPECT_EQ(entryFontHeight(window), std::lround(stock.lfHeight * f));
        SendMessageW(GetDlgItem(window, entryControlId), WM_KEYDOWN, VK_ESCAPE, 0);
        // The box has to be gone before the next factor is set, or the next round could measure
        // the old one.
        ASSERT_EQ(GetDlgItem(window, entryControlId), nullptr);
    }
}

TEST_F(PaneScaleTest, AMovingPlayheadRepaintsTheScaledBarLane) {
    ASSERT_TRUE(setPaneScale(pane, 2.0));
    engine.playhead.store(-1.0f);
    // These checks absorb the changes left from start-up and scaling, and the validation drops
    // their repaints, so what is pending afterwards comes from the playhead alone.
    for (int i = 0; i < 3; ++i) SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    ValidateRect(window, nullptr);
    engine.playhead.store(0.3f);
    SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    const RECT lane{static_cast<LONG>(2 * barLaneRect.x), static_cast<LONG>(2 * barLaneRect.y),
                    static_cast<LONG>(2 * (barLaneRect.x + barLaneRect.w)),
                    static_cast<LONG>(2 * (barLaneRect.y + barLaneRect.h))};
    // The update box must be the lane itself at twice its layout position, not the whole 1880 by
    // 1344 window.
    EXPECT_TRUE(wintest::sameRect(wintest::updateBox(window), lane));
}

}  // namespace
