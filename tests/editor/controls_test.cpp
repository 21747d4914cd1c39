// The editor's portable controls: hit test, drag arithmetic, typed values, the status line, the
// refresh check, and what presses and drags do to an engine and to the host's sink.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "editor/control_values.h"
#include "editor/controls.h"
#include "editor/hit_test.h"
#include "editor/key_commands.h"
#include "editor/painter.h"
#include "editor/refresh_check.h"
#include "editor/status_line.h"
#include "editor/text_entry.h"
#include "editor/wheel_gesture.h"
#include "engine/edits.h"
#include "engine/engine.h"
#include "engine/patterns.h"
#include "tests/audiofile/sample_fixtures.h"
#include "tests/comma_locale.h"
#include "tests/editor/recording_sink.h"

namespace {

using namespace morvwin;

// The sink flag is part of each case because the layout depends on it: with a sink x 700, y 20 is
// the mode button (5), without one the same point is the tempo box (3).
struct HitCase {
    int x, y, bars;
    bool sink;
    ControlId expected;
};

TEST(HitTest, FindsTheControlUnderThePoint) {
    // Most bar lane rows sit on either side of an edge. With 4 bars the pitch is 872 / 4 = 218, so
    // bar 0 ends at 218 + 32 = 250: x 249 still hits it, 250 to 253 are gap, and 254 = 36 + 218
    // starts bar 1. Headers count up from 100 and bodies from 80.
    const HitCase cases[] = {
        {249, 200, 4, true, 100},  // header of bar 0
        {250, 200, 4, true, 0},    // the gap between bars 0 and 1
        {251, 200, 4, true, 0},
        {252, 250, 4, true, 0},
        {253, 250, 4, true, 0},
        {254, 250, 4, true, 81},   // body of bar 1
        {100, 217, 4, true, 100},  // still a header
        {100, 218, 4, true, 80},   // already a body
        {36, 184, 1, true, 100},
        {903, 309, 1, true, 80},
        {904, 250, 1, true, 0},
        {903, 250, 16, true, 95},  // a pitch of 54.5: bar 15 ends before 904
        {904, 250, 16, true, 0},
        {86, 250, 16, true, 80},  // bar 0 spans 36 up to 86.5
        {87, 250, 16, true, 0},
        {90, 250, 16, true, 0},
        {91, 250, 16, true, 81},
        {35, 250, 4, true, 0},
        {100, 310, 4, true, 0},
        {24 + 113, 340 + 4, 4, true, 60},  // the lock button above dial 0
        {24 + 112, 340 + 4, 4, true, 40},  // beside it: the dial
        {882 + 10, 446 + 10, 4, true, 71},
        {400, 90, 4, true, 2},  // Demo, inside the source box
        {420, 111, 4, true, 2},
        {421, 90, 4, true, 1},
        {400, 112, 4, true, 1},
        {30, 80, 4, true, 1},
        {430, 20, 4, true, 3},
        {550, 20, 4, true, 4},
        {700, 20, 4, true, 5},
        {550, 20, 4, false, 0},  // no Sync button without a sink
        {700, 20, 4, false, 3},  // the Standalone tempo box takes the mode button's place
        {770, 51, 4, false, 3},
        {771, 51, 4, false, 0},
        {430, 20, 4, false, 0},  // nor the plug-in's tempo box
        {800, 30, 4, true, 6},
        {250, 150, 4, true, 7},
        {30, 560, 4, true, 8},
        {120, 560, 4, true, 9},
        {260, 560, 4, true, 10},
        {400, 570, 4, true, 11},
        {700, 570, 4, true, 12},
        {500, 620, 4, true, 13},
        {620, 620, 4, true, 14},
        {800, 620, 4, true, 15},
        {460, 80, 4, true, 20},
        {810, 80, 4, true, 23},
        {690, 150, 4, true, 30},
        {870, 150, 4, true, 34},
        {100, 400, 4, true, 40},
        {900, 500, 4, true, 51},
        {0, 0, 4, true, 0},
        {939, 671, 4, true, 0},
    };
    // EXPECT rather than ASSERT, so one run lists every wrong point; the streamed text names the
    // case, which the loop would otherwise hide.
    for (const HitCase& c : cases)
        EXPECT_EQ(hitTest(c.x, c.y, c.bars, c.sink), c.expected)
            << "(" << c.x << ", " << c.y << ") with " << c.bars << " bars, sink " << c.sink;
}

// The bar lane written out as its rule: p = 872 / n, g = trunc((x - 36) / p), a bar while
// g < n and x < (g + 1) p + 32, the header above y 218.
TEST(HitTest, TheBarLaneFollowsItsRuleAtEveryPixel) {
    for (const int n : {1, 2, 4, 8, 16}) {
        // The pitch must stay a double. With 16 bars it is 54.5, and a pitch cut to 54 would put
        // the start of bar 15 at 846 instead of 853.5.
        const double p = 872.0 / n;
        // The loops run a few pixels past the lane on all four sides, so the points just outside
        // it are checked to be empty as well.
        for (int y = 180; y < 315; ++y)
            for (int x = 30; x < 915; ++x) {
                ControlId expected = control::none;
                // The left edge needs its own test, because the cast below truncates towards zero:
                // at x 30 with 4 bars, -6 / 218 becomes 0 and would pass as bar 0.
                if (x >= 36 && x <= 907 && y >= 184 && y < 310) {
                    const int g = static_cast<int>((x - 36) / p);
                    // Example with 4 bars: x 254 gives g = 1, and 254 < 2 * 218 + 32 = 468, so y
                    // 250 expects 81. At x 252 g is still 0 but 252 is not below 250, which is the
                    // gap. g < n drops the last pixel or so at the right edge if rounding carries
                    // g to n.
                    if (g < n && x < (g + 1) * p + 32) expected = (y < 218 ? 100 : 80) + g;
                }
                // ASSERT stops at the first wrong pixel; the loops visit 597,375 points, and a
                // shifted edge would otherwise print a failure for thousands of them.
                ASSERT_EQ(hitTest(x, y, n, true), expected)
                    << "(" << x << ", " << y << ") with " << n << " bars";
            }
    }
}

// The arguments are start value, dx, dy and the fine flag. Up is negative dy and raises the value.
// A horizontal pixel counts a quarter of a vertical one: dx 100 is worth 25 pixels, hence 25 /
// 135. A fine drag needs 780 pixels for the full range.
TEST(ControlValues, DialDragsSpanTheRangeIn135Pixels) {
    EXPECT_FLOAT_EQ(dialDragValue(0.0f, 0, -135, false), 1.0f);
    EXPECT_NEAR(dialDragValue(0.0f, 0, -135, true), 135.0 / 780.0, 1e-6);
    EXPECT_NEAR(dialDragValue(0.0f, 100, 0, false), 25.0 / 135.0, 1e-6);
    EXPECT_NEAR(dialDragValue(0.5f, 0, 27, false), 0.3, 1e-6);
    EXPECT_FLOAT_EQ(dialDragValue(0.5f, 0, -500, false), 1.0f);
    EXPECT_FLOAT_EQ(dialDragValue(0.5f, -1000, 0, false), 0.0f);
    // A start value that is not finite gives 0, whatever the drag. A plain clamp would not do: it
    // would turn infinity into 1 and could let NaN through to the dial.
    EXPECT_FLOAT_EQ(dialDragValue(std::numeric_limits<float>::quiet_NaN(), 0, -10, false), 0.0f);
    EXPECT_FLOAT_EQ(dialDragValue(std::numeric_limits<float>::infinity(), 0, 0, false), 0.0f);
}

TEST(ControlValues, SliderRunsFromItsTrackStartToItsEnd) {
    const Rect dryWet = controlRect(control::dryWet, true);  // 367, 555, 248, 36
    // The track begins 63 pixels inside the control and ends 69 before its right edge. For this
    // rectangle that is x 430 to 546, a length of 116, so 58 pixels in is exactly one half. Points
    // outside the track clamp to 0 or 1.
    EXPECT_DOUBLE_EQ(sliderValue(367 + 63, dryWet), 0.0);
    EXPECT_DOUBLE_EQ(sliderValue(367 + 248 - 69, dryWet), 1.0);
    EXPECT_DOUBLE_EQ(sliderValue(367 + 63 + 58, dryWet), 0.5);
    EXPECT_DOUBLE_EQ(sliderValue(0, dryWet), 0.0);
    EXPECT_DOUBLE_EQ(sliderValue(939, dryWet), 1.0);
    // A width of 132 is just 63 + 69, which leaves no track. Dividing by its length would give 37
    // / 0 here, infinity, and the clamp would make that 1 instead of 0.
    EXPECT_DOUBLE_EQ(sliderValue(100, Rect{0, 0, 132, 10}), 0.0);  // a zero-length track
}

// value is compared only when valid is true; the 0 in a refused row is a filler, not an expected
// result.
struct EntryCase {
    ControlId id;
    const char* text;
    bool valid;
    double value;
};

class TextEntry : public ::testing::Test, public testing_locale::InLocale {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs and passes
    // when localeSet() is false.
    void SetUp() override { ASSERT_TRUE(localeSet()); }
};

TEST_P(TextEntry, AcceptsPlainDecimalNumbersInRange) {
    // Comma and point must both work as the decimal sign in either locale. Many refused rows, such
    // as "0x78", "1.2e2" and "inf", are texts that strtod would accept, so replacing the parser
    // with it would widen what a user can type. Both range limits are themselves valid, and a seed
    // may have a decimal part only if it is zero: "42,0" passes, "12.5" does not.
    const EntryCase cases[] = {
        {control::tempo, "120,5", true, 120.5},
        {control::tempo, "120.5", true, 120.5},
        {control::tempo, "40", true, 40.0},
        {control::tempo, "300", true, 300.0},
        {control::tempo, "39.99", false, 0},
        {control::tempo, "300.01", false, 0},
        {control::tempo, " 99.999", true, 99.999},
        {control::tempo, "120 ", true, 120.0},
        {control::tempo, "  120,5\t", true, 120.5},
        {control::tempo, "\t+120 ", true, 120.0},
        {control::tempo, "120.", true, 120.0},
        {control::tempo, "0120", true, 120.0},
        {control::tempo, "+120", true, 120.0},
        {control::tempo, "120bpm", false, 0},
        {control::tempo, "1 20", false, 0},
        {control::tempo, "+ 120", false, 0},
        {control::tempo, "120\n", false, 0},
        {control::tempo, "", false, 0},
        {control::tempo, " ", false, 0},
        {control::tempo, "+", false, 0},
        {control::tempo, ".", false, 0},
        {control::tempo, ",", false, 0},
        {control::tempo, "1,2,0", false, 0},
        {control::tempo, "120,5.0", false, 0},
        {control::tempo, "inf", false, 0},
        {control::tempo, "nan", false, 0},
        {control::tempo, "1.2e2", false, 0},
        {control::tempo, "1E2", false, 0},
        {control::tempo, ".5e2", false, 0},
        {control::tempo, "0x78", false, 0},
        {control::tempo, "0x1.9p+6", false, 0},
        {control::tempo, "-120", false, 0},
        {control::tempo, "--120", false, 0},
        {control::tempo, "+-120", false, 0},
        {control::seed, "12.5", false, 0},
        {control::seed, "0", false, 0},
        {control::seed, "1000000", false, 0},
        {control::seed, "42", true, 42.0},
        {control::seed, " 42 ", true, 42.0},
        {control::seed, "1", true, 1.0},
        {control::seed, "999999", true, 999999.0},
        {control::seed, "42,0", true, 42.0},
        {control::seed, "42.", true, 42.0},
        {control::seed, "-5", false, 0},
        {control::seed, "0x2A", false, 0},
        {control::seed, "4.2e1", false, 0},
        {control::seed, "42?", false, 0},  // a character beyond ASCII, as the entry box hands it on
    };
    for (const EntryCase& c : cases) {
        const std::optional<double> value = parseEntry(c.id, c.text);
        EXPECT_EQ(value.has_value(), c.valid) << "\"" << c.text << "\"";
        // EXPECT_EQ above does not stop the test, so the optional is checked again here before it
        // is read; a wrongly refused text then reports one failure instead of reading an empty
        // optional.
        if (c.valid && value) {
            EXPECT_DOUBLE_EQ(*value, c.value) << "\"" << c.text << "\"";
        }
    }
    // The typed value tests below compare the status line and the withdrawn texts with these same
    // words, so a changed wording has to be changed there too.
    EXPECT_STREQ(entryRefusal(control::tempo), "Choose 40 to 300 BPM.");
    EXPECT_STREQ(entryRefusal(control::seed), "Use a seed from 1 to 999999.");
}

TEST_P(TextEntry, StartsWithTheCurrentValue) {
    tl::Settings settings;
    settings.tempo = 122.0;
    settings.seed = 7;
    // The tempo is written with two decimals and a point even under the comma locale, and the seed
    // without any grouping of its digits.
    EXPECT_EQ(entryInitialText(control::tempo, settings), "122.00");
    EXPECT_EQ(entryInitialText(control::seed, settings), "7");
    settings.tempo = 99.99;
    settings.seed = 999999;
    EXPECT_EQ(entryInitialText(control::tempo, settings), "99.99");
    EXPECT_EQ(entryInitialText(control::seed, settings), "999999");
}

// Runs each TEST_P above once per locale; without this line those tests would not run in any
// locale.
INSTANTIATE_TEST_SUITE_P(Locales, TextEntry, testing_locale::bothLocales, testing_locale::localeName);

TEST(WheelGesture, NotchesMoveByAFixedStepWithinTheRange) {
    // A notch is worth 0.02, a fine one 0.004: -3 notches take 0.5 to 0.44, and -5 fine ones to
    // 0.48. Results clamp to 0 and 1, and a NaN start gives 0 so that it cannot spread into the
    // control.
    const struct {
        double value;
        int notches;
        bool fine;
        double expected;
    } cases[] = {
        {0.5, 1, false, 0.52}, {0.5, -3, false, 0.44}, {0.5, 1, true, 0.504},
        {0.5, -5, true, 0.48}, {0.99, 1, false, 1.0},  {0.01, -1, false, 0.0},
        {0.0, -1, false, 0.0}, {1.0, 60, false, 1.0},  {std::nan(""), 1, false, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(wheelValue(c.value, c.notches, c.fine), c.expected, 1e-12)
            << c.value << " by " << c.notches << (c.fine ? " fine" : "");
}

TEST(WheelGesture, CountsWholeNotchesAndPausesAfterHalfASecond) {
    WheelGesture gesture;
    EXPECT_FALSE(gesture.isOpen());
    // The rows depend on their order, since one gesture object carries its remainder from turn to
    // turn. A notch is 120: three turns of 40 add up to one on the third. The 60 left over from
    // control 40 is dropped when control 41 begins, which therefore needs two turns of 60 of its
    // own.
    const struct {
        ControlId id;
        int delta;
        std::uint64_t nowMs;
        int notches;
    } turns[] = {
        {40, 120, 1000, 1}, {40, 240, 1010, 2}, {40, -120, 1020, -1},
        {40, 40, 1030, 0},  {40, 40, 1040, 0},  {40, 40, 1050, 1},  // a high-resolution wheel
        {40, 60, 1060, 0},  {41, 60, 1070, 0},                      // another control starts afresh
        {41, 60, 1080, 1},
    };
    for (const auto& t : turns) {
        EXPECT_EQ(gesture.turn(t.id, t.delta, t.nowMs), t.notches) << t.nowMs;
        // The gesture moves to the new control at once, even when the turn does not yet make a
        // whole notch.
        EXPECT_EQ(gesture.control(), t.id);
    }
    // The pause counts from the last turn, at 1080, and not from the first; the limit itself
    // already counts as paused.
    EXPECT_FALSE(gesture.paused(1080 + wheelPauseMs - 1));
    EXPECT_TRUE(gesture.paused(1080 + wheelPauseMs));
    // close() hands back the control the gesture belonged to, so the caller can still finish that
    // control's edit after the gesture is gone.
    EXPECT_EQ(gesture.close(), 41);
    EXPECT_FALSE(gesture.paused(1'000'000)) << "a closed gesture has nothing to end";
}

TEST(KeyCommands, EachKeyStandsForOneControl) {
    // The three flags stand in the order Ctrl, Shift, Alt, as the names of these values show.
    const Modifiers none{}, ctrl{true, false, false}, ctrlShift{true, true, false}, shift{false, true, false},
        alt{false, false, true};
    // The modifiers have to match exactly: Ctrl+Z is undo, but Ctrl+Shift+Z, a plain Z and Shift
    // with the space bar are nothing. Keys that give control::none are not the editor's to act on.
    const struct {
        unsigned key;
        Modifiers held;
        ControlId expected;
    } cases[] = {
        {0x20, none, control::preview},   {0x0D, none, control::vortel},   {'Z', ctrl, control::undo},
        {'O', ctrl, control::loadSample}, {'S', ctrl, control::saveWav},   {'Z', none, control::none},
        {'S', none, control::none},       {0x20, ctrl, control::none},     {0x20, shift, control::none},
        {0x0D, alt, control::none},       {'Z', ctrlShift, control::none}, {'A', ctrl, control::none},
        {0x74, none, control::none},      {0x09, none, control::none},     {0x1B, none, control::none},
    };
    for (const auto& c : cases) EXPECT_EQ(keyCommand(c.key, c.held), c.expected) << c.key;
}

TEST(KeyCommands, TheCharactersOfTheEditorsKeysAreKnown) {
    const Modifiers none{}, ctrl{true, false, false};
    // With Ctrl held, a letter arrives as a control character numbered by its place in the
    // alphabet: Z is 26 (0x1A), O is 15 (0x0F), S is 19 (0x13). Ctrl+A arrives as 0x01 and gives
    // 0, because no command uses that key.
    const struct {
        unsigned character;
        Modifiers held;
        unsigned key;
    } cases[] = {
        {' ', none, 0x20}, {'\r', none, 0x0D}, {0x1A, ctrl, 'Z'}, {0x0F, ctrl, 'O'}, {0x13, ctrl, 'S'},
        {'z', none, 0},    {'a', none, 0},     {0x01, ctrl, 0},   {'\n', ctrl, 0},   {' ', ctrl, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(commandKeyOfCharacter(c.character, c.held), c.key) << c.character;
}

TEST(StatusLine, ShowsForThreeAndAHalfSecondsFromTheLastMessage) {
    StatusLine line;
    EXPECT_FALSE(line.expire(1'000'000));
    line.set("first", 1000);
    // The expiry lies 3300 ms after the message: set at 1000 it is 4300. The second message, at
    // 2000, moves it to 5300, so the first one's deadline no longer clears the line at 4301.
    EXPECT_EQ(line.expiry(), 4300u);
    line.set("second", 2000);
    EXPECT_FALSE(line.expire(4301));
    EXPECT_FALSE(line.expire(5300));  // expiry is not earlier than now yet
    EXPECT_EQ(line.text(), "second");
    // expire() returns true only when it really clears a text, which tells the caller whether a
    // repaint is due. The later call finds nothing showing and returns false.
    EXPECT_TRUE(line.expire(5301));
    EXPECT_EQ(line.text(), "");
    EXPECT_FALSE(line.expire(9000));
}

TEST(StatusLine, WithdrawsOnlyTheMessageShown) {
    StatusLine line;
    EXPECT_FALSE(line.withdraw(""));
    line.set("Choose 40 to 300 BPM.", 1000);
    EXPECT_FALSE(line.withdraw("Use a seed from 1 to 999999."));
    // The whole text must match; a mere beginning of the message shown does not withdraw it.
    EXPECT_FALSE(line.withdraw("Choose 40 to 300"));
    EXPECT_EQ(line.text(), "Choose 40 to 300 BPM.");
    EXPECT_TRUE(line.withdraw("Choose 40 to 300 BPM."));
    EXPECT_EQ(line.text(), "");
    EXPECT_FALSE(line.expire(9000)) << "nothing is left to expire";
}

// Waits for the worker to finish the render that is due.
void waitForRender(const tl::Engine& engine) {
    // A deadline on the steady clock keeps a stuck worker from hanging the test run, and a change
    // of the system time cannot shorten or lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const tl::ViewSnapshot snapshot = tl::viewSnapshot(engine);
        // Both conditions are needed: an engine that is not rendering may still have no loop at
        // all.
        if (!snapshot.rendering && snapshot.loop != nullptr) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // FAIL records the failure and returns from this helper only, so the calling test goes on
    // after it.
    FAIL() << "no loop after 60 s";
}

TEST(RefreshCheck, RepaintsOnlyWhatChanged) {
    tl::Engine engine;
    // The render has to finish first. If it ended between two of the checks below, the snapshot
    // would change and a call expected to give Repaint::nothing would not.
    waitForRender(engine);
    RefreshCheck check;
    // The first run has no earlier state to compare with, so it asks for everything; the second
    // sees the same state and asks for nothing.
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::whole);
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::nothing);
    // A moved playhead on its own costs only the bar lane. This keeps playback cheap, as the
    // playhead moves all the time while the rest stands still.
    engine.playhead.store(0.25f);
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::barLane);
    EXPECT_FLOAT_EQ(check.shownPlayhead(), 0.25f);
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::nothing);
    // The last argument forces a whole repaint although nothing has changed.
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, true), Repaint::whole);
    // When the playhead moves together with something else, the whole repaint wins, and the shown
    // playhead must still be brought up to date. Otherwise the next check would repaint the lane
    // for a move already drawn.
    engine.preview.store(1);
    engine.playhead.store(0.5f);
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::whole);
    EXPECT_FLOAT_EQ(check.shownPlayhead(), 0.5f);
    engine.hostTempo.store(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::whole);
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::whole);  // NaN never equals
    engine.hostTempo.store(120.0);
    // Going back from NaN to a number is a change as well, so one more whole repaint follows
    // before the state settles.
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::whole);
    // Each of these atomics is compared separately, so each must cause a repaint by itself. The
    // final check shows that all the new values have been remembered.
    for (std::atomic<double>* value : {&engine.mix, &engine.output, &engine.hostPlay}) {
        value->store(0.5);
        EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::whole);
    }
    EXPECT_EQ(check.run(tl::viewSnapshot(engine), engine, false), Repaint::nothing);
}

// The window side, written down.
class FakeWindow : public ControlHost {
  public:
    bool closingOrGone() const override { return gone; }
    // The request is only counted, which lets a test prove that an action without effect did not
    // ask for a repaint.
    void invalidate() override { ++invalidations; }
    void focusWindow() override {}
    void captureMouse() override { captured = true; }
    void releaseMouse() override { captured = false; }
    bool requestLeaveNotice() override { return true; }
    bool shiftHeld() override { return shift; }
    // Texts are collected instead of replaced, so a test can check the whole sequence and also
    // that nothing was said.
    void setStatus(std::string text) override { statuses.push_back(std::move(text)); }
    void withdrawStatus(std::string_view text) override { withdrawn.emplace_back(text); }
    void openEntry(ControlId id, const tl::ViewSnapshot&) override { opened.push_back(id); }
    void closeEntry(bool) override {}
    void browseForSample() override { ++browses; }
    void saveWav() override { ++saves; }
    void startDragExport() override { ++dragExports; }

    bool gone = false;
    bool shift = false;
    bool captured = false;
    int invalidations = 0;
    int browses = 0;
    int saves = 0;
    int dragExports = 0;
    std::vector<std::string> statuses;
    std::vector<std::string> withdrawn;
    std::vector<ControlId> opened;
};

class ControlsTest : public ::testing::Test {
  protected:
    std::size_t historySize() {
        // The worker thread shares the engine, so the history is read under the engine's lock.
        std::lock_guard<std::mutex> hold(engine.lock);
        return engine.history.size();
    }
    tl::Settings settings() { return tl::viewSnapshot(engine).settings; }

    // The order of these members matters: controls is built from the engine, the sink and the
    // window, so it must be declared after them. It is then also destroyed first, while they still
    // exist.
    tl::Engine engine;
    RecordingSink sink;
    FakeWindow window;
    Controls controls{engine, &sink, window, 12345u};
};

TEST_F(ControlsTest, SliderDragSendsTheGestureThenSetDirty) {
    // x 430 is the start of the track, so the press alone already sends 0.0. The moves follow with
    // 488, the middle, and 667, which is past the end at 546 and clamps to 1.0.
    controls.press(367 + 63, 570, false);
    EXPECT_TRUE(window.captured);
    controls.mouseMove(367 + 63 + 58, 580);
    controls.mouseMove(367 + 300, 580);
    controls.release();
    EXPECT_FALSE(window.captured);
    // A host expects changes of a parameter between one begin and one end, so the order is checked
    // as a whole; dirty comes only after the gesture has closed.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 100", "perform 100", "perform 100", "perform 100",
                                                    "end 100", "dirty"}));
    EXPECT_EQ(sink.values, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(engine.mix.load(), 1.0);
    EXPECT_EQ(controls.capture(), control::none);
}

TEST_F(ControlsTest, ClosingDuringASliderDragEndsTheGesture) {
    controls.press(700, 570, false);
    controls.endGesture();
    // The second call must do nothing, since closing can reach endGesture() more than once and a
    // second end would have no begin. Unlike release(), this path sends no dirty for a slider.
    controls.endGesture();
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 101", "perform 101", "end 101"}));
    EXPECT_EQ(controls.capture(), control::none);
    EXPECT_FALSE(window.captured);
}

TEST_F(ControlsTest, ClosingDuringADialDragNotifiesOnce) {
    controls.press(100, 400, false);
    controls.endGesture();
    EXPECT_TRUE(sink.calls.empty()) << "a drag that changed nothing";
    controls.press(100, 400, false);
    controls.mouseMove(100, 390);
    controls.mouseMove(100, 380);
    // For a dial this path does send dirty, because a dial has no host gesture that could report
    // the change. The second endGesture() and the late release() must not send it again.
    controls.endGesture();
    controls.endGesture();
    controls.release();
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
    EXPECT_EQ(historySize(), 1u);
    EXPECT_EQ(controls.capture(), control::none);
    EXPECT_FALSE(window.captured);
}

TEST_F(ControlsTest, ADialDragIsOneUndoStep) {
    const float start = settings().dials[0];
    controls.press(100, 400, false);
    // Pressing alone opens no undo step; the step is made by the first move that changes the
    // value.
    EXPECT_EQ(historySize(), 0u);
    controls.mouseMove(100, 390);
    controls.mouseMove(100, 380);
    controls.mouseMove(100, 370);
    controls.release();
    EXPECT_EQ(historySize(), 1u);
    // The drag is measured from the press, 400 - 370 = 30 pixels, and not added up from move to
    // move. The min covers a default so high that the drag reaches the end of the dial.
    EXPECT_NEAR(settings().dials[0], std::min(1.0, start + 30.0 / 135.0), 1e-6);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"dirty"}));
    // One undo goes back to the value before the press, not to that of an earlier move.
    EXPECT_TRUE(tl::undo(engine));
    EXPECT_FLOAT_EQ(settings().dials[0], start);
}

TEST_F(ControlsTest, ADialPressWithoutMovementChangesNothing) {
    controls.press(100, 400, false);
    controls.release();
    EXPECT_EQ(historySize(), 0u);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(window.invalidations, 0);
}

// Windows sends WM_MOUSEMOVE without motion, for example when a window appears under a still
// pointer; a dial at its end does not move further either.
TEST_F(ControlsTest, ADialMoveWithoutAChangeOfValueIsNoStep) {
    const struct {
        const char* name;
        float start;
        int dy;
    } cases[] = {
        {"no motion", 0.56f, 0}, {"a dial at 1 dragged up", 1.0f, -20}, {"at 0 dragged down", 0.0f, 30}};
    for (const auto& c : cases) {
        // With false as the last argument the engine takes the value without an undo step, so the
        // history is still empty when the drag begins.
        tl::setDialValue(engine, 0, c.start, false);
        // Both baselines are read after the value is set, because setting it may itself ask for a
        // render; from here on any difference comes from the drag.
        const std::uint64_t generation = engine.requestedGeneration.load();
        const int invalidations = window.invalidations;
        controls.press(100, 400, false);
        controls.mouseMove(100, 400 + c.dy);
        controls.mouseMove(100, 400 + c.dy);
        controls.release();
        EXPECT_EQ(historySize(), 0u) << c.name;
        EXPECT_EQ(engine.requestedGeneration.load(), generation) << c.name << ": no render";
        EXPECT_EQ(window.invalidations, invalidations) << c.name;
        EXPECT_TRUE(sink.calls.empty()) << c.name;
        EXPECT_FLOAT_EQ(settings().dials[0], c.start) << c.name;
    }
    controls.press(100, 400, false);
    controls.mouseMove(100, 400);
    // One pixel up changes the value by 1 / 135 and opens the step. The repeated move gives the
    // same value and must not add a second step.
    controls.mouseMove(100, 399);  // the value changes only now
    controls.mouseMove(100, 399);
    controls.release();
    EXPECT_EQ(historySize(), 1u);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
}

TEST_F(ControlsTest, ADoubleClickReturnsTheDialToItsDefault) {
    tl::setDialValue(engine, 3, 0.9f, true);
    // The default belongs to the style as well as to the dial, so it is looked up for the current
    // style.
    const float standard = tl::styleDefaults[static_cast<std::size_t>(settings().style)][3];
    const int x = 24 + 149 * 3 + 70, y = 400;
    // A double click arrives as a full click and then a press with the flag set. The first click
    // does not move the dial, so it sends nothing and dirty appears just once.
    controls.press(x, y, false);
    controls.release();
    controls.press(x, y, true);
    controls.release();
    EXPECT_FLOAT_EQ(settings().dials[3], standard);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"dirty"}));
}

TEST_F(ControlsTest, TheModeButtonIsOneGesture) {
    // There is no release() in this test: the press alone runs begin, perform, end and dirty, so
    // the host never holds an open gesture for a button.
    controls.press(700, 30, false);
    EXPECT_EQ(engine.hostPlay.load(), 1.0);
    controls.press(700, 30, false);
    EXPECT_EQ(engine.hostPlay.load(), 0.0);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 102", "perform 102", "end 102", "dirty",
                                                    "begin 102", "perform 102", "end 102", "dirty"}));
    EXPECT_EQ(sink.values, (std::vector<double>{1.0, 0.0}));
}

TEST_F(ControlsTest, LockedBarsOnlyExplain) {
    // The bars are 218 pixels apart, and y 200 lies in the header, above 218. Each lock sets one
    // bit, giving 0xF for four bars, and each is an undo step, which is why the history holds 4 at
    // the end.
    for (int bar = 0; bar < 4; ++bar) controls.press(40 + 218 * bar, 200, false);  // lock every header
    ASSERT_EQ(settings().barLocks, 0xFu);
    sink.calls.clear();
    const tl::Settings before = settings();
    controls.press(800, 620, false);  // VORTEL
    controls.press(100, 250, false);  // a locked body
    EXPECT_EQ(window.statuses, (std::vector<std::string>{"Unlock a bar to use VORTEL.",
                                                         "Click the bar header to unlock this bar."}));
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(tl::sectionOrder(settings()), tl::sectionOrder(before));
    EXPECT_EQ(settings().seed, before.seed);
    EXPECT_EQ(historySize(), 4u);
}

TEST_F(ControlsTest, VortelAndUndo) {
    const tl::Settings before = settings();
    controls.press(800, 620, false);
    EXPECT_NE(tl::sectionOrder(settings()), tl::sectionOrder(before));
    EXPECT_EQ(historySize(), 1u);
    controls.press(30, 560, false);
    EXPECT_EQ(tl::sectionOrder(settings()), tl::sectionOrder(before));
    EXPECT_EQ(settings().seed, before.seed);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"dirty", "dirty"}));
}

TEST_F(ControlsTest, UndoWithNothingToUndoTellsNobody) {
    controls.press(30, 560, false);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(window.invalidations, 0);
    controls.press(800, 620, false);
    controls.press(30, 560, false);
    // The only step has been taken back by now, so this press finds an empty history and must not
    // mark the project as changed.
    controls.press(30, 560, false);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"dirty", "dirty"})) << "VORTEL and its undo";
}

TEST_F(ControlsTest, TypedValues) {
    controls.press(430, 20, false);
    EXPECT_EQ(window.opened, std::vector<ControlId>{control::tempo});
    controls.commitEntry("99.999");
    // parseEntry returns 99.999 as typed, and the commit rounds it to 100.0. A typed tempo also
    // switches off following the host, which would otherwise go on overriding it.
    EXPECT_DOUBLE_EQ(settings().tempo, 100.0);
    EXPECT_FALSE(settings().syncToHost);
    // The tempo entry still counts as open here, so a second text can be committed without another
    // press. A refused text sets the status and leaves the settings and the sink alone.
    controls.commitEntry("39.99");
    EXPECT_EQ(window.statuses.back(), "Choose 40 to 300 BPM.");
    controls.press(250, 150, false);
    controls.commitEntry("42");
    EXPECT_EQ(settings().seed, 42u);
    controls.commitEntry("12.5");
    EXPECT_EQ(window.statuses.back(), "Use a seed from 1 to 999999.");
    EXPECT_EQ(settings().seed, 42u);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"dirty", "dirty"}));
    const std::vector<std::string> refusals = {"Choose 40 to 300 BPM.", "Use a seed from 1 to 999999."};
    EXPECT_EQ(window.withdrawn,
              (std::vector<std::string>{refusals[0], refusals[1], refusals[0], refusals[1]}))
        << "each good entry withdraws a refusal still showing, and nothing else";
}

TEST_F(ControlsTest, TheExportButtonDragsOnlyAfterFivePixels) {
    controls.press(620, 620, false);
    EXPECT_TRUE(window.captured);
    // The distance is the sum of both directions: 2 + 2 = 4 is still a click, 3 + 2 = 5 starts the
    // export. The straight line to the second point is only about 3.6 pixels.
    controls.mouseMove(622, 622);
    EXPECT_EQ(window.dragExports, 0);
    controls.release();
    EXPECT_EQ(window.statuses, std::vector<std::string>{"Drag this button onto an audio track to export."});
    controls.press(620, 620, false);
    controls.mouseMove(623, 622);
    EXPECT_EQ(window.dragExports, 1);
    // The capture is given back when the export starts, so the button no longer holds the mouse
    // during the drag that follows.
    EXPECT_FALSE(window.captured);
    EXPECT_EQ(controls.capture(), control::none);
}

TEST_F(ControlsTest, LosingTheCaptureOnTheExportButtonExplainsNothing) {
    controls.press(620, 620, false);
    // Only a real release without a drag shows the hint. A lost capture is no click, but it has to
    // reset the state all the same, or the later move of 10 pixels would start an export.
    controls.captureLost();
    EXPECT_TRUE(window.statuses.empty());
    EXPECT_FALSE(window.captured);
    EXPECT_EQ(controls.capture(), control::none);
    controls.mouseMove(630, 630);
    EXPECT_EQ(window.dragExports, 0) << "the drag has ended";
}

TEST_F(ControlsTest, HoverFollowsThePointer) {
    controls.mouseMove(800, 620);
    EXPECT_EQ(controls.hover(), control::vortel);
    controls.mouseMove(801, 621);
    // Two moves over the same control ask for one repaint, as only a change of the hovered control
    // alters the picture.
    EXPECT_EQ(window.invalidations, 1);
    controls.mouseLeft();
    EXPECT_EQ(controls.hover(), control::none);
}

TEST_F(ControlsTest, WheelNotchesOverADialAreOneUndoStep) {
    const float start = settings().dials[0];
    std::uint64_t now = 5000;
    for (int notch = 0; notch < 3; ++notch) EXPECT_TRUE(controls.wheel(100, 400, 120, false, now += 40));
    EXPECT_TRUE(controls.wheel(100, 400, 120, true, now += 40));
    // Three notches of 0.02 and a fine one of 0.004 make 0.064.
    EXPECT_NEAR(settings().dials[0], std::min(1.0, start + 0.064), 1e-6);
    EXPECT_EQ(historySize(), 1u) << "the first notch opened the step";
    EXPECT_TRUE(sink.calls.empty()) << "dials are not host parameters; dirty comes at the end";
    // The pause is measured from the last notch. One millisecond before the limit the burst is
    // still open, so a notch then would join the same undo step.
    controls.wheelPause(now + wheelPauseMs - 1);
    EXPECT_TRUE(sink.calls.empty());
    controls.wheelPause(now + wheelPauseMs);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
    EXPECT_TRUE(controls.wheel(100, 400, -120, false, now += 1000));
    EXPECT_EQ(historySize(), 2u) << "after the pause a new burst is a new step";
    EXPECT_TRUE(tl::undo(engine));
    EXPECT_TRUE(tl::undo(engine));
    EXPECT_FLOAT_EQ(settings().dials[0], start);
}

TEST_F(ControlsTest, WheelNotchesOverASliderAreOneHostGesture) {
    engine.output.store(0.5);
    std::uint64_t now = 5000;
    controls.wheel(700, 570, 120, false, now += 10);
    controls.wheel(700, 570, 240, false, now += 10);
    // A delta of 240 is two notches, so the value goes from 0.5 to 0.52 and then to 0.56. Each
    // turn sends one perform, however many notches it holds.
    EXPECT_DOUBLE_EQ(engine.output.load(), 0.56);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 101", "perform 101", "perform 101"}));
    controls.mouseMove(702, 572);
    EXPECT_EQ(sink.calls.size(), 3u) << "still over the slider";
    // Leaving the slider ends the gesture without waiting for the pause, so the host is not left
    // with an open begin while the user works elsewhere.
    controls.mouseMove(500, 620);  // onto Save WAV
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"begin 101", "perform 101", "perform 101", "end 101", "dirty"}));
    EXPECT_EQ(sink.values, (std::vector<double>{0.52, 0.56}));

    sink.calls.clear();
    controls.wheel(400, 570, -120, false, now += 10);
    controls.mouseLeft();
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 100", "perform 100", "end 100", "dirty"}));
    EXPECT_DOUBLE_EQ(engine.mix.load(), 0.98);
}

TEST_F(ControlsTest, WheelGesturesEndOnPressAndOnClose) {
    std::uint64_t now = 5000;
    controls.wheel(400, 570, -120, false, now += 10);
    // This point lies on no control, yet the press still ends the open wheel gesture, complete
    // with dirty.
    controls.press(5, 5, false);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 100", "perform 100", "end 100", "dirty"}));
    sink.calls.clear();
    controls.wheel(400, 570, -120, false, now += 10);
    controls.endGesture();
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 100", "perform 100", "end 100"}))
        << "closing sends the end only, as for a drag";
}

TEST_F(ControlsTest, TheWheelElsewhereDoesNothing) {
    const tl::Settings before = settings();
    // The mix is put at its upper end so that a notch upwards cannot change it. Such a notch must
    // not even open a gesture, or the host would see a begin and an end without a change.
    engine.mix.store(1.0);
    const struct {
        const char* name;
        int x, y, delta;
    } places[] = {
        {"VORTEL", 800, 620, 120},
        {"a bar body", 254, 250, 120},
        {"nothing", 5, 5, -120},
        {"a slider at its end", 400, 570, 120},
    };
    for (const auto& p : places) controls.wheel(p.x, p.y, p.delta, false, 5000);
    controls.wheelPause(1'000'000);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(window.invalidations, 0);
    EXPECT_EQ(historySize(), 0u);
    EXPECT_EQ(settings().dials, before.dials);
    // The return value says whether the wheel was used, not whether a value changed: false lets
    // the event go on to the parent, true keeps it here.
    EXPECT_FALSE(controls.wheel(800, 620, 120, false, 5000)) << "left for the parent";
    EXPECT_TRUE(controls.wheel(400, 570, 120, false, 5000)) << "the slider's, even at its end";
}

TEST_F(ControlsTest, TheWheelWaitsForADragToEnd) {
    controls.press(100, 400, false);
    // Refusing the wheel during a drag keeps two edits of one dial from mixing their undo steps.
    EXPECT_FALSE(controls.wheel(100, 400, 120, false, 5000));
    controls.release();
    EXPECT_EQ(historySize(), 0u);
}

TEST_F(ControlsTest, KeysPressTheirControls) {
    controls.pressKey(control::preview);
    EXPECT_EQ(engine.preview.load(), 1);
    controls.pressKey(control::vortel);
    EXPECT_EQ(historySize(), 1u);
    controls.pressKey(control::undo);
    EXPECT_EQ(historySize(), 0u);
    controls.pressKey(control::loadSample);
    controls.pressKey(control::saveWav);
    EXPECT_EQ(window.browses, 1);
    EXPECT_EQ(window.saves, 1);
    controls.press(100, 400, false);  // a dial drag holds the mouse: keys wait
    // The key is dropped and not queued: preview is still 1 after the release, until it is pressed
    // again.
    controls.pressKey(control::preview);
    EXPECT_EQ(engine.preview.load(), 1);
    controls.release();
    controls.pressKey(control::preview);
    EXPECT_EQ(engine.preview.load(), 0);
}

TEST_F(ControlsTest, PreviewWithoutAudioExplainsInsteadOfPlaying) {
    controls.setPreviewUnavailable();
    // The click and the key must both lead to the same explanation, so the text appears twice and
    // preview stays 0.
    controls.press(800, 30, false);
    controls.pressKey(control::preview);
    EXPECT_EQ(engine.preview.load(), 0);
    EXPECT_EQ(window.statuses, std::vector<std::string>(2, std::string(previewUnavailableText)));
    controls.pressKey(control::vortel);
    EXPECT_EQ(historySize(), 1u) << "everything else works";
}

TEST_F(ControlsTest, LoadsASampleAndReportsIt) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("morv-editor-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".wav");
    const fixture::Bytes bytes = fixture::wavFile({}, fixture::sineInts(48000, 1, 48000.0, 16, false));
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete on disk before it is loaded.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(controls.loadSample(path));
    EXPECT_EQ(window.statuses, std::vector<std::string>{"Sample loaded. Click Preview to listen."});
    EXPECT_EQ(tl::viewSnapshot(engine).source->frames.size(), 48000u);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
    // Deleting the file makes the second load fail. That must report the error without another
    // dirty, as the project has not changed.
    std::filesystem::remove(path);
    EXPECT_FALSE(controls.loadSample(path));
    EXPECT_EQ(window.statuses.back(), "Cannot read the sample. Try a downloaded file on this PC.");
    EXPECT_EQ(sink.calls.size(), 1u);
}

TEST(ControlsWithoutSink, StandaloneTempoAndLoadTexts) {
    tl::Engine engine(tl::Engine::Flavour::standalone);
    FakeWindow window;
    // A null sink is allowed and means there is no host, so code that notifies the sink has to
    // check for it first.
    Controls controls(engine, nullptr, window, 1u);
    controls.press(700, 30, false);
    EXPECT_EQ(window.opened, std::vector<ControlId>{control::tempo});
    // An invisible button must not react: the press finds no control and asks for no repaint.
    controls.press(550, 30, false);  // where the Sync button would be
    EXPECT_EQ(window.invalidations, 0);
    EXPECT_FALSE(controls.loadSample(std::filesystem::temp_directory_path() / "morv-missing-sample.wav"));
    // A missing file gives a different text here than in the test with a sink above.
    EXPECT_EQ(window.statuses, std::vector<std::string>{"Choose a readable mono or stereo PCM WAV or AIFF."});
}

}  // namespace
