// The editor window inside a parent window, driven by the messages Windows would send it.
#include "editor/pane_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>

#include "editor/file_dialog_win.h"
#include "editor/painter.h"
#include "editor/seams_win.h"
#include "engine/edits.h"
#include "engine/patterns.h"
#include "tests/audiofile/sample_fixtures.h"
#include "tests/editor/recording_sink.h"
#include "tests/editor/window_fixture_win.h"

namespace {

using namespace morvwin;

// Drives a real pane with the messages Windows would send and checks what reaches the engine, the
// sink, the status text and the pending repaint area. The clock, file dialogs, timer and entry-box
// subclassing are replaceable functions, so tests control time and failures without showing a
// dialog. PaneTest installs its replacements before creating the pane, and two derived fixtures
// drop the timer or the sink. Positions are unscaled client coordinates. Refreshes usually happen
// when a test sends the timer message itself, after moving the fake clock as far as it needs.
std::uint64_t testNow = 1'000'000;
// Stands in for the pane's millisecond clock. Time moves when a test adds to testNow, and it
// carries on from one test to the next without being reset.
std::uint64_t testClock() {
    return testNow;
}

// Holds a lambda with captures, which the plain function below calls. With none set, the answer is
// an empty path, the same as a cancelled dialog. Teardown clears it because the captures refer to
// the finished test.
std::function<std::wstring(HWND)> chooser;
std::wstring testChooser(HWND owner) {
    return chooser ? chooser(owner) : std::wstring();
}

// A sink that can run something of the test's inside setDirty.
class HookedSink : public RecordingSink {
  public:
    // The call is recorded before the hook runs, so the record is complete even when the hook
    // destroys the pane. The hook must not throw, since an exception leaving a noexcept function
    // ends the program.
    void setDirty() noexcept override {
        RecordingSink::setDirty();
        if (onDirty) onDirty();
    }
    std::function<void()> onDirty;
};

int timersAsked = 0;
// Returns 0, as SetTimer does on failure, and counts the requests so a test can tell that the pane
// asked and how often.
UINT_PTR WINAPI refusedTimer(HWND, UINT_PTR, UINT, TIMERPROC) {
    ++timersAsked;
    return 0;
}

// Fails the way SetWindowSubclass does, so the pane has to cope with an entry box whose keys it
// cannot watch.
BOOL WINAPI refusedSubclass(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR) {
    return FALSE;
}

// Owns one pane with its parent, engine and sink for each test. Derived fixtures choose the
// variant by changing the two flags in their constructors, which run before SetUp reads them.
class PaneTest : public ::testing::Test {
  protected:
    // The replacements go in before createPane because the pane asks for its timer while it is
    // being created. A failed assertion here skips the test body but not TearDown.
    void SetUp() override {
        paneTickCount = testClock;
        chooseSampleFile = testChooser;
        timersAsked = 0;
        if (!withTimer) paneSetTimer = refusedTimer;
        parent = wintest::makeParent();
        ASSERT_NE(parent, nullptr);
        ASSERT_TRUE(wintest::waitForRender(engine));
        pane = createPane(parent, &engine, withSink ? &sink : nullptr);
        ASSERT_NE(pane, nullptr);
        window = pane->windowHandle();
    }
    // The pane is destroyed while its parent still exists, and the real functions return once both
    // windows are gone, so the pane never sees a mixture of real and fake ones.
    void TearDown() override {
        if (pane != nullptr) destroyPane(pane);
        DestroyWindow(parent);
        wintest::pump();
        chooser = nullptr;
        chooseSampleFile = askForSampleFile;
        paneSetTimer = SetTimer;
        subclassEntryBox = SetWindowSubclass;
    }
    tl::Settings settings() { return tl::viewSnapshot(engine).settings; }
    // The engine's lock guards the history, so the count is read under it. Tests use the count as
    // the number of undo steps.
    std::size_t historySize() {
        std::lock_guard<std::mutex> hold(engine.lock);
        return engine.history.size();
    }
    // Clearing the pointer keeps TearDown from destroying the pane a second time.
    void closePane() {
        destroyPane(pane);
        pane = nullptr;
    }
    // Runs the refresh check until nothing more changes, and forgets the pending repaints.
    void settle() {
        for (int i = 0; i < 3; ++i) SendMessageW(window, WM_TIMER, refreshTimerId, 0);
        // Without this, an older pending repaint would merge into the area that the next check
        // measures.
        ValidateRect(window, nullptr);
    }

    bool withSink = true;
    bool withTimer = true;
    // The pane keeps working with the engine and the sink by address, so both are members: they
    // are destroyed after TearDown has removed the pane.
    tl::Engine engine;
    HookedSink sink;
    HWND parent = nullptr;
    Pane* pane = nullptr;
    HWND window = nullptr;
};

// The styles matter to behaviour. WS_CLIPCHILDREN keeps painting from covering the entry box, and
// a static control without SS_NOTIFY lets mouse messages fall through to its parent.
TEST_F(PaneTest, IsAVisibleChildOfTheParent) {
    EXPECT_EQ(GetParent(window), parent);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), window);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    EXPECT_STREQ(className, L"Static");
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 940);
    EXPECT_EQ(client.bottom, 672);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(style & WS_CLIPCHILDREN);
    EXPECT_TRUE(style & SS_NOTIFY);
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "shell drops stay on";
    EXPECT_EQ(GetPropW(window, dropReadyProperty), reinterpret_cast<HANDLE>(1))
        << "the drop target is registered";
    EXPECT_EQ(pane->statusText(), "");
    UpdateWindow(window);  // paints once without trouble
    EXPECT_EQ(pane->statusText(), "");
}

// The third call passes a number that is not null but names no window, so a null check alone would
// not refuse it. A window left behind by a failed attempt would show up as the pane's sibling.
TEST_F(PaneTest, RefusesWhatItCannotUse) {
    EXPECT_EQ(createPane(parent, nullptr, &sink), nullptr);
    EXPECT_EQ(createPane(nullptr, &engine, &sink), nullptr);
    EXPECT_EQ(createPane(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234)), &engine, &sink), nullptr);
    EXPECT_EQ(GetWindow(window, GW_HWNDNEXT), nullptr) << "no second child was left behind";
}

// The points are VORTEL at 800, 620 and Undo at 30, 570. Undoing also changes the saved state,
// which is why the sink hears a second dirty.
TEST_F(PaneTest, VortelThenUndo) {
    const tl::Settings before = settings();
    EXPECT_FALSE(tl::viewSnapshot(engine).undoAvailable);
    wintest::click(window, 800, 620);
    EXPECT_NE(tl::sectionOrder(settings()), tl::sectionOrder(before));
    EXPECT_TRUE(tl::viewSnapshot(engine).undoAvailable);
    wintest::click(window, 30, 570);
    EXPECT_EQ(tl::sectionOrder(settings()), tl::sectionOrder(before));
    EXPECT_FALSE(tl::viewSnapshot(engine).undoAvailable);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"dirty", "dirty"}));
}

// A double click reaches a window as press, release, double-click and release. The first press
// does not move, so it adds no step, and the two steps are the value set at the start and the
// reset. That starting value goes straight to the engine, so the sink hears of the reset alone.
TEST_F(PaneTest, DialDoubleClickReturnsTheDefault) {
    tl::setDialValue(engine, 7, 0.95f, true);
    const int x = 24 + 149 + 70, y = 442 + 50;  // dial 7, second row
    wintest::send(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    wintest::send(window, WM_LBUTTONUP, x, y);
    wintest::send(window, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    wintest::send(window, WM_LBUTTONUP, x, y);
    EXPECT_FLOAT_EQ(settings().dials[7], tl::styleDefaults[0][7]);
    EXPECT_EQ(historySize(), 2u);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
}

// A press takes the capture but becomes an undo step only if the value changes.
TEST_F(PaneTest, DialDragIsOneStepAndAStillPressIsNone) {
    wintest::send(window, WM_LBUTTONDOWN, 100, 400, MK_LBUTTON);
    EXPECT_EQ(GetCapture(), window);
    wintest::send(window, WM_LBUTTONUP, 100, 400);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(historySize(), 0u);
    EXPECT_TRUE(sink.calls.empty());

    const float start = settings().dials[0];
    wintest::send(window, WM_LBUTTONDOWN, 100, 400, MK_LBUTTON);
    // Ten moves of 2 pixels add up to 20, and 135 pixels span the whole range, so a dial at 0.5
    // ends near 0.648. However many moves there are, the release leaves one step and one dirty.
    for (int y = 398; y >= 380; y -= 2) wintest::send(window, WM_MOUSEMOVE, 100, y, MK_LBUTTON);
    wintest::send(window, WM_LBUTTONUP, 100, 380);
    EXPECT_NEAR(settings().dials[0], std::min(1.0, start + 20.0 / 135.0), 1e-6);
    EXPECT_EQ(historySize(), 1u);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
}

// Windows can send a move message although the pointer has stayed put, so the pane has to compare
// positions instead of counting the message as a drag.
TEST_F(PaneTest, AMoveMessageWithoutMotionIsNoStep) {
    const std::uint64_t generation = engine.requestedGeneration.load();
    wintest::send(window, WM_LBUTTONDOWN, 100, 400, MK_LBUTTON);
    wintest::send(window, WM_MOUSEMOVE, 100, 400, MK_LBUTTON);
    wintest::send(window, WM_LBUTTONUP, 100, 400);
    EXPECT_EQ(historySize(), 0u);
    EXPECT_EQ(engine.requestedGeneration.load(), generation) << "no render";
    EXPECT_TRUE(sink.calls.empty());
}

// The history is empty, so the click must not tell the host that the project changed.
TEST_F(PaneTest, UndoWithNothingToUndoSendsNothing) {
    wintest::click(window, 30, 570);
    EXPECT_TRUE(sink.calls.empty());
}

// Destroying the pane has to finish the open drag, keeping its undo step and telling the sink. The
// hook checks that this happens while the window still exists.
TEST_F(PaneTest, ClosingDuringADialDragNotifiesOnce) {
    sink.onDirty = [this] { EXPECT_TRUE(IsWindow(window)) << "before the editor is gone"; };
    wintest::send(window, WM_LBUTTONDOWN, 100, 400, MK_LBUTTON);
    wintest::send(window, WM_MOUSEMOVE, 100, 390, MK_LBUTTON);
    closePane();
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
    EXPECT_EQ(historySize(), 1u);
}

// Moving the capture to the parent sends the pane WM_CAPTURECHANGED. That ends the press as an
// interruption, so the hint a normal release could give must not appear, then or at the late
// release.
TEST_F(PaneTest, LosingTheCaptureOnTheDragButtonShowsNoHint) {
    wintest::send(window, WM_LBUTTONDOWN, 650, 630, MK_LBUTTON);
    ASSERT_EQ(GetCapture(), window);
    SetCapture(parent);
    EXPECT_EQ(pane->statusText(), "");
    ReleaseCapture();
    wintest::send(window, WM_LBUTTONUP, 650, 630);
    EXPECT_EQ(pane->statusText(), "") << "the release after the capture loss ends nothing more";
}

// The track starts at x 715 and is 134 wide, so 715, 782 and 849 give 0, 0.5 and 1. The press
// already sets a value, which makes three performs for two moves, and dirty follows the end of the
// gesture.
TEST_F(PaneTest, SliderDragIsOneGesture) {
    wintest::send(window, WM_LBUTTONDOWN, 652 + 63, 570, MK_LBUTTON);
    wintest::send(window, WM_MOUSEMOVE, 652 + 63 + 67, 570, MK_LBUTTON);  // the track is 134 wide
    wintest::send(window, WM_MOUSEMOVE, 652 + 63 + 134, 570, MK_LBUTTON);
    wintest::send(window, WM_LBUTTONUP, 652 + 63 + 134, 570);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 101", "perform 101", "perform 101", "perform 101",
                                                    "end 101", "dirty"}));
    EXPECT_EQ(sink.values, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(engine.output.load(), 1.0);
}

// A host that got a begin must also get an end, even when the release never reaches the pane. The
// single perform is the value set by the press.
TEST_F(PaneTest, LosingTheCaptureEndsTheSliderGesture) {
    wintest::send(window, WM_LBUTTONDOWN, 367 + 63, 570, MK_LBUTTON);
    ASSERT_EQ(GetCapture(), window);
    SetCapture(parent);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 100", "perform 100", "end 100", "dirty"}));
    ReleaseCapture();
}

// One wheel message as Windows sends it: the pointer in screen coordinates.
LRESULT turnWheel(HWND window, int x, int y, int delta, WPARAM keys = 0) {
    POINT at{x, y};
    ClientToScreen(window, &at);
    return SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(keys, delta), MAKELPARAM(at.x, at.y));
}

// Three notches add 0.06, and the one with Shift takes back a finer 0.004, leaving 0.056. A gap of
// 100 ms keeps the gesture open and one of 500 ms ends it. The undo step exists from the start,
// while dirty waits for the end.
TEST_F(PaneTest, WheelNotchesOverADialAreOneStep) {
    const float start = settings().dials[0];
    for (int notch = 0; notch < 3; ++notch) {
        EXPECT_EQ(turnWheel(window, 100, 400, WHEEL_DELTA), 0);
        testNow += 100;
        SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    }
    turnWheel(window, 100, 400, -WHEEL_DELTA, MK_SHIFT);
    EXPECT_NEAR(settings().dials[0], std::min(1.0, start + 0.056), 1e-6);
    EXPECT_EQ(historySize(), 1u);
    EXPECT_TRUE(sink.calls.empty());
    testNow += 500;
    SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"}) << "the pause ended the gesture";
    EXPECT_EQ(historySize(), 1u);
}

// The second message carries two notches yet makes one perform, so 0.5 goes to 0.52 and then 0.56.
// The pointer leaving the window ends the gesture without waiting for the pause.
TEST_F(PaneTest, WheelNotchesOverOutputAreOneHostGesture) {
    engine.output.store(0.5);
    turnWheel(window, 700, 570, WHEEL_DELTA);
    turnWheel(window, 700, 570, 2 * WHEEL_DELTA);
    wintest::send(window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"begin 101", "perform 101", "perform 101", "end 101", "dirty"}));
    EXPECT_DOUBLE_EQ(engine.output.load(), 0.56);
}

int parentWheels = 0;
// Counts the wheel messages the pane lets through. A subclass procedure is a plain function
// without captures, so the count lives outside the test.
LRESULT CALLBACK countingParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_MOUSEWHEEL) ++parentWheels;
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// Two of the three turns reach the parent. Half a notch over a dial does not, although it is too
// small to change anything: the pane keeps it, and it must leave no undo step or dirty behind once
// the pause has passed.
TEST_F(PaneTest, AWheelOverNothingTurnableGoesToTheParent) {
    const tl::Settings before = settings();
    parentWheels = 0;
    ASSERT_TRUE(SetWindowSubclass(parent, countingParent, 7, 0));
    turnWheel(window, 800, 620, WHEEL_DELTA);      // VORTEL
    turnWheel(window, 254, 250, WHEEL_DELTA);      // a bar body
    turnWheel(window, 100, 400, WHEEL_DELTA / 2);  // half a notch over a dial: the editor's
    EXPECT_EQ(parentWheels, 2);
    RemoveWindowSubclass(parent, countingParent, 7);
    testNow += 1000;
    SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(historySize(), 0u);
    EXPECT_EQ(settings().dials, before.dials);
}

// Key presses as the system delivers them to the focused window `focus`, in this thread's own
// queue: the system-wide input queue, and the focus itself, would race other test programs for the
// foreground. The keys go down in order and up in reverse, the thread's key state following them,
// and the messages are pumped as a message loop does, TranslateMessage making the characters.
void pressKeys(HWND focus, std::initializer_list<WORD> keys) {
    BYTE state[256] = {};
    ASSERT_TRUE(GetKeyboardState(state));
    const auto post = [&](WORD key, bool down) {
        // The message carries the scan code from bit 16 up. Bits 30 and 31 mark a release of a key
        // that was down.
        const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        const LPARAM flags = down ? 1 : (1 | (LPARAM{1} << 30) | (LPARAM{1} << 31));
        // The high bit of a key's byte means it is held, which is what GetKeyState reports to the
        // pane when it looks for Ctrl or Shift.
        state[key] = down ? 0x80 : 0;
        SetKeyboardState(state);
        PostMessageW(focus, down ? WM_KEYDOWN : WM_KEYUP, key, flags | static_cast<LPARAM>(scan << 16));
        // Pumping after every post lets a message be handled while the key state still matches it.
        // If all were posted first, Ctrl would already read as up when S arrived.
        wintest::pump();
    };
    for (const WORD key : keys) post(key, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) post(*it, false);
}

std::vector<UINT> parentKeys;
// Notes the kind of each key message that gets past the pane, in order, so a test can see whether
// a key arrived complete with its character.
LRESULT CALLBACK keyCountingParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR) {
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) parentKeys.push_back(message);
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

int saveDialogsShown = 0;
// FALSE is what GetSaveFileNameW returns when the user cancels, so no file is written.
BOOL WINAPI cancelledSaveDialog(OPENFILENAMEW*) {
    ++saveDialogsShown;
    return FALSE;
}

// The rows share one pane and build on each other: the second Space undoes the first, and Ctrl+Z
// takes back the step that Enter made. Reordering them changes the expected results.
TEST_F(PaneTest, KeysReachingTheFocusedEditorPressTheirControls) {
    int dialogsShown = 0;
    chooser = [&](HWND) {
        ++dialogsShown;
        return std::wstring();
    };
    saveDialogsShown = 0;
    saveDialog = cancelledSaveDialog;
    const struct {
        const char* name;
        std::initializer_list<WORD> keys;
        std::function<bool()> done;
    } presses[] = {
        {"Space", {VK_SPACE}, [&] { return engine.preview.load() == 1; }},
        {"Space again", {VK_SPACE}, [&] { return engine.preview.load() == 0; }},
        // Before VORTEL starts a render, which Save WAV would wait for.
        {"Ctrl+S", {VK_CONTROL, 'S'}, [&] { return saveDialogsShown == 1; }},
        {"Ctrl+O", {VK_CONTROL, 'O'}, [&] { return dialogsShown == 1; }},
        {"Enter", {VK_RETURN}, [&] { return historySize() == 1; }},
        {"Ctrl+Z", {VK_CONTROL, 'Z'}, [&] { return historySize() == 0; }},
    };
    for (const auto& p : presses) {
        pressKeys(window, p.keys);
        EXPECT_TRUE(p.done()) << p.name;
    }
    // Put back here because TearDown does not restore this function. The checks in the loop do not
    // end the test, so this line is reached even when a key fails.
    saveDialog = GetSaveFileNameW;
}

// A typed letter must arrive whole, as key down, character and key up. F5, Shift and Space make
// three key-down messages but one character. A plain Space belongs to the pane, which has to keep
// its character and key up as well as the press.
TEST_F(PaneTest, KeysTheEditorDoesNotUseGoOnToTheParent) {
    parentKeys.clear();
    ASSERT_TRUE(SetWindowSubclass(parent, keyCountingParent, 8, 0));
    const tl::Settings before = settings();
    pressKeys(window, {'A'});
    EXPECT_EQ(parentKeys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP})) << "A, typed";
    parentKeys.clear();
    pressKeys(window, {VK_F5});
    pressKeys(window, {VK_SHIFT, VK_SPACE});
    EXPECT_EQ(std::count(parentKeys.begin(), parentKeys.end(), WM_KEYDOWN), 3) << "F5, Shift and Space";
    EXPECT_EQ(std::count(parentKeys.begin(), parentKeys.end(), WM_CHAR), 1) << "Shift+Space's blank";
    parentKeys.clear();
    pressKeys(window, {VK_SPACE});
    EXPECT_TRUE(parentKeys.empty()) << "the editor's own key stays with it";
    EXPECT_EQ(engine.preview.load(), 1);
    EXPECT_EQ(settings().dials, before.dials);
    RemoveWindowSubclass(parent, keyCountingParent, 8);
}

// The first click shows that Preview works until the pane is told otherwise. From then on, a click
// leaves it stopped and gives the reason.
TEST_F(PaneTest, WithoutAudioPreviewStopsAndExplains) {
    wintest::click(window, 800, 30);
    ASSERT_EQ(engine.preview.load(), 1);
    pane->markPreviewUnavailable();
    EXPECT_EQ(engine.preview.load(), 0) << "nothing plays any more";
    wintest::click(window, 800, 30);
    EXPECT_EQ(engine.preview.load(), 0);
    EXPECT_EQ(pane->statusText(), previewUnavailableText);
}

// A button press is a complete gesture by itself, so the begin, perform and end arrive together,
// followed by dirty.
TEST_F(PaneTest, ModeButtonTogglesHostPlay) {
    wintest::click(window, 700, 30);
    EXPECT_EQ(engine.hostPlay.load(), 1.0);
    wintest::click(window, 700, 30);
    EXPECT_EQ(engine.hostPlay.load(), 0.0);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 102", "perform 102", "end 102", "dirty",
                                                    "begin 102", "perform 102", "end 102", "dirty"}));
    EXPECT_EQ(sink.values, (std::vector<double>{1.0, 0.0}));
}

// Walks the four ways an entry can finish: accepted by Enter, dropped by Escape, accepted on
// losing the focus, and refused as out of range. The dirty calls at the end number two because
// just 120.5 and 100 were taken.
TEST_F(PaneTest, TempoEntryCommitsOnEnterAndFocusLossAndCancelsOnEscape) {
    wintest::click(window, 430, 30);
    HWND edit = GetDlgItem(window, 0x37);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit, pane->entryHandle());
    EXPECT_EQ(GetFocus(), edit);
    wchar_t text[32] = {};
    GetWindowTextW(edit, text, 32);
    EXPECT_STREQ(text, L"122.00");
    RECT box{};
    GetWindowRect(edit, &box);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&box), 2);
    EXPECT_EQ(box.left, 424);
    EXPECT_EQ(box.top, 22);
    EXPECT_EQ(box.right - box.left, 106);
    EXPECT_EQ(box.bottom - box.top, 24);
    // The answer asks for all keys, so a dialog loop around the editor leaves Enter and Escape to
    // the box.
    EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), 0x84);
    // A comma serves as the decimal mark, and a typed tempo also turns off following the host.
    SetWindowTextW(edit, L"120,5");
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(pane->entryHandle(), nullptr);
    EXPECT_EQ(GetFocus(), window);
    EXPECT_DOUBLE_EQ(settings().tempo, 120.5);
    EXPECT_FALSE(settings().syncToHost);

    wintest::click(window, 430, 30);
    edit = GetDlgItem(window, 0x37);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"150");
    SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_DOUBLE_EQ(settings().tempo, 120.5);

    wintest::click(window, 430, 30);
    edit = GetDlgItem(window, 0x37);
    ASSERT_NE(edit, nullptr);
    // Tempo is kept to two decimals, so 99.999 becomes 100.
    SetWindowTextW(edit, L"99.999");
    SetFocus(parent);
    // The focus loss is handled by a message that arrives later, so the entry closes during this
    // pump and not inside SetFocus.
    wintest::pump();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_DOUBLE_EQ(settings().tempo, 100.0);

    wintest::click(window, 430, 30);
    edit = GetDlgItem(window, 0x37);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"300.01");
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(pane->statusText(), "Choose 40 to 300 BPM.");
    EXPECT_DOUBLE_EQ(settings().tempo, 100.0);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"dirty", "dirty"}));
}

TEST_F(PaneTest, AGoodEntryClearsAStaleErrorAtOnce) {
    const auto type = [this](int x, int y, const wchar_t* text) {
        wintest::click(window, x, y);
        HWND edit = GetDlgItem(window, 0x37);
        ASSERT_NE(edit, nullptr);
        SetWindowTextW(edit, text);
        SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    };
    // As a hexadecimal number this is 1.5625 * 64 = 100, a tempo within range. It must still be
    // refused, so a parser that takes every C number form would fail here.
    type(430, 30, L"0x1.9p+6");
    EXPECT_EQ(pane->statusText(), "Choose 40 to 300 BPM.");
    // Clears the repaints of the first entry, so the full-window area checked below belongs to the
    // good one.
    settle();
    type(430, 30, L" 120,5 ");
    EXPECT_DOUBLE_EQ(settings().tempo, 120.5);
    EXPECT_EQ(pane->statusText(), "") << "the refusal goes with the good entry, not 3.3 s later";
    EXPECT_TRUE(wintest::sameRect(wintest::updateBox(window), RECT{0, 0, 940, 672}));

    // 0x2A is 42, a valid seed if hexadecimal were accepted, so the seed has to stay at 271828.
    type(300, 160, L"0x2A");
    EXPECT_EQ(pane->statusText(), "Use a seed from 1 to 999999.");
    EXPECT_EQ(settings().seed, 271828u);
    type(430, 30, L"121");
    EXPECT_EQ(pane->statusText(), "") << "a good tempo clears a seed's refusal too";
    // A good entry removes the refusals of earlier entries but not other messages, which keep
    // their own time.
    pane->setStatus("Sample loaded. Click Preview to listen.");
    type(300, 160, L"42");
    EXPECT_EQ(settings().seed, 42u);
    EXPECT_EQ(pane->statusText(), "Sample loaded. Click Preview to listen.") << "other messages stay";
}

TEST_F(PaneTest, SeedEntryIsClosedByTheNextPress) {
    wintest::click(window, 300, 160);
    HWND edit = GetDlgItem(window, 0x37);
    ASSERT_NE(edit, nullptr);
    wchar_t text[32] = {};
    GetWindowTextW(edit, text, 32);
    EXPECT_STREQ(text, L"271828");
    SetWindowTextW(edit, L"42");
    // Closing accepts the typed text, as losing the focus does. Removing the box also makes it
    // lose the focus, and that notice must not accept the text again.
    wintest::send(window, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);  // nothing there, but the entry closes
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(settings().seed, 42u);
    wintest::pump();  // the late focus-loss notice finds no entry
    EXPECT_EQ(settings().seed, 42u);

    wintest::click(window, 300, 160);
    edit = GetDlgItem(window, 0x37);
    ASSERT_NE(edit, nullptr);
    // A seed is a whole number, so a fraction is refused rather than cut to 12.
    SetWindowTextW(edit, L"12.5");
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(pane->statusText(), "Use a seed from 1 to 999999.");
    EXPECT_EQ(settings().seed, 42u);
}

// The colours a window shows over its whole outer rectangle, as 0xRRGGBB by point, read from its
// own window surface, so another program's window above it cannot hide them.
std::vector<std::uint32_t> shownColours(HWND box, RECT& outer) {
    // RDW_FRAME redraws the border as well as the inside, and RDW_UPDATENOW finishes it before any
    // pixel is read.
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    GetWindowRect(box, &outer);
    std::vector<std::uint32_t> shown;
    // A window DC starts at the outer corner and includes the frame, which a client DC would leave
    // out. Pixels are stored row by row, so a point is found at y * width + x.
    HDC dc = GetWindowDC(box);
    for (int y = 0; y < outer.bottom - outer.top; ++y)
        for (int x = 0; x < outer.right - outer.left; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // COLORREF keeps red in its lowest byte, so the bytes are put in the opposite order:
            // 0x383330 comes out as 0x303338.
            shown.push_back((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        }
    ReleaseDC(box, dc);
    return shown;
}

// All three channels must be above 192, which leaves out the dark fill, the outline and the dimmer
// edges of smoothed letters.
bool bright(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) > 0xC0 && ((rgb >> 8) & 0xFF) > 0xC0 && (rgb & 0xFF) > 0xC0;
}

// What the screen shows of an entry box: its frame pixels that are not the outline colour, its
// inner pixels in the box's fill, and its light (text) pixels.
struct EntryPixels {
    int height = 0;
    // The area counts the frame too. Inner pixels that are neither fill nor bright are left out of
    // both counts, so the parts need not add up to it.
    std::size_t area = 0, frameWrong = 0, background = 0, text = 0;
};

EntryPixels entryPixels(HWND edit) {
    RECT outer{};
    const std::vector<std::uint32_t> shown = shownColours(edit, outer);
    EntryPixels p;
    const int width = outer.right - outer.left;
    p.height = outer.bottom - outer.top;
    p.area = shown.size();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = shown[static_cast<std::size_t>(y * width + x)];
            // The frame is the outer two pixels on every side. In the tempo box, 106 by 24, that
            // is 2544 - 102 * 20 = 504 pixels.
            const bool frame = x < 2 || y < 2 || x >= width - 2 || y >= p.height - 2;
            if (frame)
                p.frameWrong += c != 0x303338;
            else if (c == 0x1D2024)
                ++p.background;
            else if (bright(c))
                ++p.text;
        }
    return p;
}

TEST_F(PaneTest, TheEntryBoxTakesTheBoxColours) {
    const struct {
        const char* name;
        int x, y;
    } boxes[] = {{"tempo", 430, 30}, {"seed", 300, 160}};
    // Covered by another window, as another test program's may be: the box's own surface still
    // shows its colours.
    HWND cover = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(cover, nullptr);
    for (const auto& b : boxes) {
        wintest::click(window, b.x, b.y);
        HWND edit = GetDlgItem(window, 0x37);
        ASSERT_NE(edit, nullptr) << b.name;
        SendMessageW(edit, EM_SETSEL, 0, 0);  // the text in its own colours, not the selection's
        const EntryPixels p = entryPixels(edit);
        EXPECT_EQ(p.height, 24) << b.name << ": the size stays as it was";
        EXPECT_EQ(p.frameWrong, 0u) << b.name << ": the frame is the outline colour, never white";
        // Fill has to cover over half of the whole area, which leaves room for the text and the
        // frame whatever the font draws.
        EXPECT_GT(p.background, p.area / 2) << b.name << ": the box's own fill";
        EXPECT_GT(p.text, 10u) << b.name << ": light text on it";
        SendMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    DestroyWindow(cover);
}

// The headers are 218 pixels apart, from x 40 to 694, and each click sets one bit, giving 0xF for
// four bars. The calls made by locking are cleared first, so the empty list at the end speaks for
// the two refused clicks.
TEST_F(PaneTest, LockedBarsOnlyExplain) {
    for (int bar = 0; bar < 4; ++bar) wintest::click(window, 40 + 218 * bar, 200);
    ASSERT_EQ(settings().barLocks, 0xFu);
    sink.calls.clear();
    const tl::Settings before = settings();
    const std::size_t steps = historySize();
    wintest::click(window, 800, 620);
    EXPECT_EQ(pane->statusText(), "Unlock a bar to use VORTEL.");
    wintest::click(window, 300, 250);
    EXPECT_EQ(pane->statusText(), "Click the bar header to unlock this bar.");
    EXPECT_EQ(settings().seed, before.seed);
    EXPECT_EQ(historySize(), steps);
    EXPECT_TRUE(sink.calls.empty());
}

// The hook runs while the pane is still handling the click. Its window goes at once, but the pane
// must stay usable until that handler returns, and a second destroy in the meantime must do no
// harm.
TEST_F(PaneTest, DestroyedFromInsideItsOwnHandler) {
    sink.onDirty = [this] {
        destroyPane(pane);
        EXPECT_FALSE(IsWindow(window));
        destroyPane(pane);  // a second call does nothing
        pane = nullptr;
    };
    wintest::click(window, 800, 620);  // VORTEL ends with setDirty
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
}

// A file dialog runs its own message loop, so the host can close the editor while one is open.
// When the choice comes back, the pane has to notice that it is closing and ignore the path.
TEST_F(PaneTest, DestroyedWhileTheOpenDialogIsUp) {
    chooser = [this](HWND owner) {
        EXPECT_EQ(owner, window);
        destroyPane(pane);
        pane = nullptr;
        return std::wstring(L"C:\\no-such-sample.wav");
    };
    wintest::click(window, 100, 80);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(sink.calls.empty()) << "a closing editor loads nothing";
}

TEST_F(PaneTest, ClosingStopsPreviewAndEndsTheSliderGesture) {
    wintest::click(window, 850, 30);
    EXPECT_EQ(engine.preview.load(), 1);
    wintest::send(window, WM_LBUTTONDOWN, 400, 570, MK_LBUTTON);
    closePane();
    EXPECT_EQ(engine.preview.load(), 0);
    ASSERT_FALSE(sink.calls.empty());
    // Closing makes the end of the gesture the last call, without the dirty that follows a lost
    // capture. Begin being first shows that starting the preview told the sink nothing.
    EXPECT_EQ(sink.calls.back(), "end 100");
    EXPECT_EQ(sink.calls.front(), "begin 100");
}

// A moving playhead repaints the bar lane alone. Once another value changes in the same check,
// here the mix, the whole window is repainted instead.
TEST_F(PaneTest, RepaintsOnlyWhatChanged) {
    engine.playhead.store(-1.0f);
    settle();
    SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "nothing changed, nothing to repaint";
    engine.playhead.store(0.3f);
    SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    EXPECT_TRUE(wintest::sameRect(wintest::updateBox(window), RECT{34, 211, 910, 302}));
    ValidateRect(window, nullptr);
    SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    engine.mix.store(0.25);
    engine.playhead.store(0.4f);
    SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    EXPECT_TRUE(wintest::sameRect(wintest::updateBox(window), RECT{0, 0, 940, 672}));
}

// Lets only the window's own timer run for a while; paints stay pending so they can be seen.
void runTimerFor(int milliseconds) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    MSG message;
    while (GetTickCount64() < until) {
        while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(2);
    }
}

// Here the pane's real timer does the work, where other tests send its message by hand. The second
// half shows that it was running, so the quiet first half means something.
TEST_F(PaneTest, ItsTimerRepaintsNothingWhileNothingChanges) {
    engine.playhead.store(-1.0f);
    settle();
    runTimerFor(150);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    engine.playhead.store(0.6f);
    runTimerFor(150);
    EXPECT_TRUE(wintest::sameRect(wintest::updateBox(window), RECT{34, 211, 910, 302}));
}

// The second message starts its own 3300 ms although the first was already 1000 ms old. It is
// still shown at exactly 3300 and goes at 3301, with a repaint of the whole window.
TEST_F(PaneTest, StatusExpiresAfter3300Milliseconds) {
    settle();
    pane->setStatus("first");
    testNow += 1000;
    pane->setStatus("second");
    ValidateRect(window, nullptr);
    testNow += 3300;
    SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    EXPECT_EQ(pane->statusText(), "second");
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    testNow += 1;
    SendMessageW(window, WM_TIMER, refreshTimerId, 0);
    EXPECT_EQ(pane->statusText(), "");
    EXPECT_TRUE(wintest::sameRect(wintest::updateBox(window), RECT{0, 0, 940, 672}));
}

// Enter, Escape and focus loss reach the pane through the subclass, so a box without it could not
// be closed properly. The pane has to take it away again and be able to open one later.
TEST_F(PaneTest, WithoutItsSubclassTheEntryBoxIsNotOpened) {
    subclassEntryBox = refusedSubclass;
    wintest::click(window, 430, 30);
    EXPECT_EQ(GetDlgItem(window, 0x37), nullptr);
    EXPECT_EQ(pane->entryHandle(), nullptr);
    EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr) << "no half-working box is left behind";
    wintest::click(window, 300, 160);
    EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr);
    EXPECT_EQ(settings().seed, 271828u);
    EXPECT_TRUE(sink.calls.empty());

    subclassEntryBox = SetWindowSubclass;
    wintest::click(window, 300, 160);
    HWND edit = GetDlgItem(window, 0x37);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"42");
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(settings().seed, 42u);
}

class PaneWithoutTimerTest : public PaneTest {
  protected:
    PaneWithoutTimerTest() { withTimer = false; }
};

// Paints the whole window now, as Windows would when it is uncovered.
void paintNow(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// One refused request is enough: the pane does not ask again, and painting takes over the refresh.
// A paint that finds the message expired must draw without it at once, since asking for another
// repaint would go on for ever.
TEST_F(PaneWithoutTimerTest, EveryPaintRefreshesAndTheStatusStillExpires) {
    EXPECT_EQ(timersAsked, 1);
    pane->setStatus("first");
    paintNow(window);
    testNow += 3300;
    paintNow(window);
    EXPECT_EQ(pane->statusText(), "first");
    testNow += 1;
    paintNow(window);
    EXPECT_EQ(pane->statusText(), "") << "the paint found the message expired";
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "the paint leaves nothing to repaint";

    pane->setStatus("second");
    testNow += 3301;
    wintest::send(window, WM_MOUSEMOVE, 800, 620);  // a new hover repaints
    // The move marks an area for repainting but does not paint yet, so the expired text is still
    // there until UpdateWindow.
    EXPECT_EQ(pane->statusText(), "second") << "expiry waits for the paint";
    UpdateWindow(window);
    EXPECT_EQ(pane->statusText(), "");
}

// The move comes first because the pane picks the cursor from its current hover. Answering 1 stops
// Windows from letting the parent set another cursor, and the system cursors are shared, so their
// handles can be compared.
TEST_F(PaneTest, CursorsFollowTheHover) {
    const struct {
        int x, y;
        LPCWSTR cursor;
    } cases[] = {
        {100, 400, IDC_SIZENS}, {24 + 113 + 5, 340 + 10, IDC_HAND}, {800, 620, IDC_HAND}, {5, 5, IDC_ARROW}};
    for (const auto& c : cases) {
        wintest::send(window, WM_MOUSEMOVE, c.x, c.y);
        EXPECT_EQ(SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
                  1);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.x << ", " << c.y;
    }
    wintest::send(window, WM_MOUSEMOVE, 800, 620);
    EXPECT_EQ(pane->hover(), control::vortel);
    SendMessageW(window, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(pane->hover(), control::none);
}

TEST_F(PaneTest, LoadsTheSampleChosenInTheDialog) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "morv-pane-sample.wav";
    const fixture::Bytes bytes = fixture::wavFile({}, fixture::sineInts(24000, 1, 48000.0, 16, false));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the pane reads it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    chooser = [&](HWND) { return std::wstring(); };
    wintest::click(window, 100, 80);
    EXPECT_TRUE(sink.calls.empty()) << "cancelled";
    chooser = [&](HWND) { return file.wstring(); };
    wintest::click(window, 100, 80);
    EXPECT_EQ(pane->statusText(), "Sample loaded. Click Preview to listen.");
    EXPECT_EQ(tl::viewSnapshot(engine).source->name, "morv-pane-sample.wav");
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
    std::filesystem::remove(file);
    // The same path is chosen again after the file is gone. The failure is shown, and the number
    // of calls stays at one because nothing was loaded.
    wintest::click(window, 100, 80);
    EXPECT_EQ(pane->statusText(), "Cannot read the sample. Try a downloaded file on this PC.");
    EXPECT_EQ(sink.calls.size(), 1u);
}

// An empty path and a path that cannot be read get different messages, since the first tells the
// user what kind of file to drop. Both report failure and leave the sink alone.
TEST_F(PaneTest, TakesWhatTheDropTargetHandsIt) {
    settle();
    pane->showDragHighlight(true);
    EXPECT_TRUE(wintest::sameRect(wintest::updateBox(window), RECT{0, 0, 940, 672}));
    pane->showDragHighlight(false);
    EXPECT_FALSE(pane->receiveDroppedFile(L""));
    EXPECT_EQ(pane->statusText(), "Drop a local WAV or AIFF file, or click Load sample.");
    EXPECT_FALSE(pane->receiveDroppedFile(L"C:\\no-such-folder\\sample.wav"));
    EXPECT_EQ(pane->statusText(), "Cannot read the sample. Try a downloaded file on this PC.");
    EXPECT_TRUE(sink.calls.empty());
}

// The exception starts inside a window procedure and must be caught there, because it may not
// travel back through Windows. The VORTEL click then proves that the pane still accepts edits.
TEST_F(PaneTest, AnEscapingExceptionIsShownAndTheEditorGoesOn) {
    chooser = [](HWND) -> std::wstring { throw std::bad_alloc(); };
    wintest::click(window, 100, 80);
    EXPECT_EQ(pane->statusText(), "Could not complete the edit. Try a smaller sample.");
    wintest::click(window, 800, 620);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
}

// Windows destroys a child together with its parent, but the pane object outlives its window and
// still has to be released. The preview stops with the window, not with that later call.
TEST_F(PaneTest, SurvivesItsParentBeingDestroyedFirst) {
    wintest::click(window, 850, 30);
    DestroyWindow(parent);
    parent = nullptr;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(engine.preview.load(), 0);
    closePane();
}

// Without a sink the pane takes its Standalone form, with other controls in the top row.
class StandalonePaneTest : public PaneTest {
  protected:
    StandalonePaneTest() { withSink = false; }
};

// Where the hosted layout has the mode button, at 700, 30, this one has the tempo box, so the
// click opens an entry and leaves hostPlay at 0.
TEST_F(StandalonePaneTest, AcceptsShellDropsAndShowsNoDropMessage) {
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    EXPECT_EQ(GetPropW(window, dropReadyProperty), nullptr);
    EXPECT_EQ(pane->statusText(), "");
    wintest::click(window, 700, 30);  // the Standalone tempo box
    EXPECT_NE(GetDlgItem(window, 0x37), nullptr);
    SendMessageW(GetDlgItem(window, 0x37), WM_KEYDOWN, VK_ESCAPE, 0);
    wintest::click(window, 560, 30);  // no Sync button
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_EQ(engine.hostPlay.load(), 0.0);
}

}  // namespace
