// The plug-in's editor view as hosts use it: attach, remove, re-attach, odd parents, sizes, the
// last release while attached, and no windows or GDI objects left behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <ole2.h>

#include <limits>
#include <vector>

#include "editor/pane_win.h"
#include "engine/patterns.h"
#include "plugin/mv/mv.h"
#include "plugin/unit.h"
#include "tests/editor/window_fixture_win.h"
#include "tests/plugin/fakes.h"

namespace {

// Drives the editor view through the calls a host makes and checks the result codes, reference
// counts, child windows and handler calls that follow. The fixture gives every test a real parent
// window and one view, and its TearDown expects the view's last release to return 0, so a test
// must give back each reference it adds. A test that releases the view or destroys the parent
// itself updates the fixture's pointer, or TearDown would use it again. Mouse, timer and DPI
// events are sent straight to the child window, so their effects can be checked on the next line.
template <class Interface, class Object>
Interface* query(Object* object) {
    void* out = nullptr;
    // Success adds a reference, which the caller must release; a refusal becomes null, so callers
    // can test the pointer alone.
    if (object->queryInterface(mv::tuid(Interface::iid), &out) != mv::kResultOk) return nullptr;
    return static_cast<Interface*>(out);
}

// Counts direct children only: a text entry inside the editor window is not included, so one
// attached editor counts as 1.
int childCount(HWND parent) {
    int count = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        ++count;
    return count;
}

// One instance with its controller, as a host holds it.
struct Instance {
    // The controller is queried from the unit, so `unit` must stay declared before `controller`:
    // members are initialised in the order of declaration.
    Instance() : unit(new tlvst::Unit()), controller(query<mv::Controller>(unit)) {}
    // Gives back the query's reference, then the one from creation. The null checks let a test
    // release either early, provided it also clears the pointer.
    ~Instance() {
        if (controller != nullptr) controller->release();
        if (unit != nullptr) unit->release();
    }
    // The caller owns the view's reference and must release it.
    mv::View* view() { return controller->createView("editor"); }

    tlvst::Unit* unit;
    mv::Controller* controller;
};

class ViewTest : public ::testing::Test {
  protected:
    // A failed assertion here skips the test body but not TearDown, which is why TearDown checks
    // the view for null.
    void SetUp() override {
        parent = wintest::makeParent();
        ASSERT_NE(parent, nullptr);
        view = instance.view();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (view != nullptr) {
            EXPECT_EQ(view->release(), 0u);
        }
        // The view goes before its parent; pumping then clears messages that would otherwise reach
        // the next test on this thread.
        DestroyWindow(parent);
        wintest::pump();
    }

    // Destroyed with the test object, after TearDown, so the unit and controller are still held
    // when the view is released.
    Instance instance;
    HWND parent = nullptr;
    mv::View* view = nullptr;
};

TEST_F(ViewTest, AnswersForItsInterfacesOnly) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->queryInterface(mv::tuid(mv::View::iid), &out), mv::kResultOk);
    EXPECT_EQ(out, view);
    // The query raised the count from 1 to 2; this leaves the fixture's own reference.
    EXPECT_EQ(view->release(), 1u);
    EXPECT_EQ(view->queryInterface(mv::tuid(mv::Object::iid), &out), mv::kResultOk);
    EXPECT_EQ(view->release(), 1u);
    EXPECT_EQ(view->queryInterface(mv::tuid(mv::Controller::iid), &out), mv::kNoInterface);
    EXPECT_EQ(out, nullptr);
    // The refusal above left null here, so only a fresh non-null value can show that the next
    // refusal clears it too.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->queryInterface(nullptr, &out), mv::kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(view->queryInterface(mv::tuid(mv::View::iid), nullptr), mv::kInvalidArgument);
}

TEST_F(ViewTest, OffersOnlyWindowHandlesAndOneSize) {
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), mv::kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported("hwnd"), mv::kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported("NSView"), mv::kResultFalse);
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), mv::kResultFalse);
    // Starts away from 0 so that the zeros checked below must have been written by the call.
    mv::ViewRect size{5, 5, 5, 5};
    EXPECT_EQ(view->getSize(&size), mv::kResultOk);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_EQ(size.right, 940);
    EXPECT_EQ(size.bottom, 672);
    EXPECT_EQ(view->getSize(nullptr), mv::kInvalidArgument);
    // Only the extent counts, not the position: 1040 - 100 = 940 and 722 - 50 = 672.
    mv::ViewRect exact{100, 50, 1040, 722};
    EXPECT_EQ(view->onSize(&exact), mv::kResultOk);
    mv::ViewRect wider{0, 0, 941, 672};
    EXPECT_EQ(view->onSize(&wider), mv::kResultFalse);
    EXPECT_EQ(view->onSize(nullptr), mv::kResultFalse);
    // The left and top edges stay and the others follow from the fixed size: 10 + 940 = 950 and 20
    // + 672 = 692.
    mv::ViewRect constrained{10, 20, 30, 40};
    EXPECT_EQ(view->checkSizeConstraint(&constrained), mv::kResultOk);
    EXPECT_EQ(constrained.left, 10);
    EXPECT_EQ(constrained.top, 20);
    EXPECT_EQ(constrained.right, 950);
    EXPECT_EQ(constrained.bottom, 692);
    EXPECT_EQ(view->checkSizeConstraint(nullptr), mv::kInvalidArgument);
    EXPECT_EQ(view->canResize(), mv::kResultFalse);
    EXPECT_EQ(view->onWheel(1.0f), mv::kResultFalse);
    EXPECT_EQ(view->onKeyDown(u'a', 0, 0), mv::kResultFalse);
    EXPECT_EQ(view->onKeyUp(u'a', 0, 0), mv::kResultFalse);
    EXPECT_EQ(view->onFocus(1), mv::kResultOk);
    EXPECT_EQ(view->setFrame(nullptr), mv::kResultOk);
}

TEST_F(ViewTest, AttachesOnceAndRefusesWhatIsNotAWindow) {
    EXPECT_EQ(view->removed(), mv::kResultOk) << "removed without attached";
    EXPECT_EQ(view->attached(nullptr, "HWND"), mv::kResultFalse);
    EXPECT_EQ(view->attached(parent, nullptr), mv::kResultFalse);
    EXPECT_EQ(view->attached(parent, "hwnd"), mv::kResultFalse);
    // Not null, but no window either: a null check alone would not refuse it.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(static_cast<INT_PTR>(0x4321)), "HWND"),
              mv::kResultFalse);
    // None of the refused calls may leave a half-made child behind.
    EXPECT_EQ(childCount(parent), 0);
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    HWND editor = GetWindow(parent, GW_CHILD);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(view->attached(parent, "HWND"), mv::kResultFalse);
    EXPECT_EQ(childCount(parent), 1);
    EXPECT_TRUE(IsWindow(editor)) << "the first window stays";
    EXPECT_EQ(view->removed(), mv::kResultOk);
    EXPECT_FALSE(IsWindow(editor));
    // A second removal succeeds as well, so a host may repeat the call.
    EXPECT_EQ(view->removed(), mv::kResultOk);
}

TEST_F(ViewTest, TheLastReleaseWhileAttachedClosesTheWindow) {
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    HWND editor = GetWindow(parent, GW_CHILD);
    EXPECT_EQ(view->release(), 0u);
    // Keeps TearDown from releasing the view a second time.
    view = nullptr;
    EXPECT_FALSE(IsWindow(editor));
}

TEST_F(ViewTest, ReachesTheHostThroughItsHandler) {
    fakes::RecordingHandler handler;
    ASSERT_EQ(instance.controller->setComponentHandler(&handler), mv::kResultOk);
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    HWND editor = GetWindow(parent, GW_CHILD);
    // The press lands at x = 488. Pressing and releasing at one point must give a whole gesture:
    // begin, one value of 0.5, end, then the dirty mark.
    wintest::send(editor, WM_LBUTTONDOWN, 367 + 63 + 58, 570, MK_LBUTTON);
    wintest::send(editor, WM_LBUTTONUP, 367 + 63 + 58, 570);
    wintest::click(editor, 700, 30);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{
                                 "beginEdit 100", "performEdit 100 0.500000", "endEdit 100", "setDirty 1",
                                 "beginEdit 102", "performEdit 102 1.000000", "endEdit 102", "setDirty 1"}));
    // No button-up follows, so the gesture on 101 is still open when the view is removed.
    wintest::send(editor, WM_LBUTTONDOWN, 700, 570, MK_LBUTTON);
    EXPECT_EQ(view->removed(), mv::kResultOk);
    EXPECT_EQ(handler.calls.back(), "endEdit 101") << "removing the view ends the gesture";
    // The handler is a local that dies before TearDown runs, so the controller must let go of it
    // here.
    EXPECT_EQ(instance.controller->setComponentHandler(nullptr), mv::kResultOk);
}

TEST_F(ViewTest, TheUnitOutlivesItsOtherReferences) {
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    // From here the attached view alone has to keep the engine alive. Clearing both pointers stops
    // the Instance destructor from releasing them again.
    instance.controller->release();
    instance.controller = nullptr;
    instance.unit->release();
    instance.unit = nullptr;
    HWND editor = GetWindow(parent, GW_CHILD);
    wintest::click(editor, 800, 620);  // the engine is still there
    wintest::pump();
    EXPECT_EQ(view->removed(), mv::kResultOk);
    EXPECT_FALSE(IsWindow(editor));
}

TEST_F(ViewTest, AParentDestroyedBeforeRemoved) {
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    HWND editor = GetWindow(parent, GW_CHILD);
    // Windows destroys the child along with its parent, so the editor window vanishes without a
    // call to removed().
    DestroyWindow(parent);
    parent = nullptr;
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(view->removed(), mv::kResultOk);
    // Stored in the fixture's member so that TearDown destroys it. The view is left attached, and
    // its last release there closes the window.
    parent = wintest::makeParent();
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk) << "re-attached to a new parent";
    EXPECT_EQ(childCount(parent), 1);
}

TEST_F(ViewTest, TwoInstancesAtOnce) {
    Instance other;
    mv::View* second = other.view();
    ASSERT_NE(second, nullptr);
    HWND otherParent = wintest::makeParent();
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    ASSERT_EQ(second->attached(otherParent, "HWND"), mv::kResultOk);
    wintest::click(GetWindow(parent, GW_CHILD), 850, 30);
    EXPECT_EQ(instance.unit->model().preview.load(), 1);
    EXPECT_EQ(other.unit->model().preview.load(), 0);
    // Three refresh ticks sent by hand, without waiting for the real timer, let the second editor
    // act on its own state before it closes.
    for (int i = 0; i < 3; ++i)
        SendMessageW(GetWindow(otherParent, GW_CHILD), WM_TIMER, morvwin::refreshTimerId, 0);
    EXPECT_EQ(second->removed(), mv::kResultOk);
    EXPECT_EQ(instance.unit->model().preview.load(), 1) << "closing one editor leaves the other playing";
    // This view is not the fixture's, so it is released here, before `other` goes out of scope.
    EXPECT_EQ(second->release(), 0u);
    DestroyWindow(otherParent);
}

TEST_F(ViewTest, AHundredOpenAndCloseCyclesLeaveNothingBehind) {
    int cycle = 0;
    // A failed ASSERT returns from this lambda only, so the loop below also checks HasFatalFailure
    // before starting another cycle.
    const auto openAndClose = [this, &cycle] {
        ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
        HWND editor = GetWindow(parent, GW_CHILD);
        SendMessageW(editor, WM_TIMER, morvwin::refreshTimerId, 0);
        // Paints at once on cycles 0, 10, 20 and so on up to 100. Cycle 0 is the warm-up, so
        // drawing resources made once exist before the counts are taken.
        if (cycle++ % 10 == 0) RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        wintest::click(editor, 430, 30);  // with an open text entry
        // The entry must really be open, or the cycle would not test that closing the editor takes
        // it along.
        ASSERT_NE(GetDlgItem(editor, 0x37), nullptr);
        ASSERT_EQ(view->removed(), mv::kResultOk);
        ASSERT_FALSE(IsWindow(editor));
        wintest::pump();
    };
    // Hosts run their windows on an OLE thread. One cycle first, so that process-wide set-up
    // (GDI+, OLE, the edit control's font) is not counted as a leak.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    openAndClose();
    // The warm-up has raised `cycle` to 1, so the loop runs 100 more times; one object lost per
    // cycle would show as a difference of 100.
    const unsigned gdiBefore = wintest::gdiObjectCount();
    const unsigned userBefore = wintest::userObjectCount();
    // A count of 0 would mean that the counter does not work, and the equality checks below would
    // then prove nothing.
    ASSERT_GT(gdiBefore, 0u);
    ASSERT_GT(userBefore, 0u);
    while (cycle <= 100 && !HasFatalFailure()) openAndClose();
    EXPECT_EQ(childCount(parent), 0);
    EXPECT_EQ(wintest::gdiObjectCount(), gdiBefore);
    EXPECT_EQ(wintest::userObjectCount(), userBefore);
    // A timer of a destroyed editor would still be delivered to this thread.
    MSG message;
    int strayTimers = 0;
    // Polls for 150 ms to give a leftover timer time to fire. Messages are removed and counted but
    // not dispatched.
    const ULONGLONG until = GetTickCount64() + 150;
    while (GetTickCount64() < until)
        while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++strayTimers;
    EXPECT_EQ(strayTimers, 0);
    OleUninitialize();
}

}  // namespace

namespace {

mv::ViewRect sizeOf(mv::View* view) {
    // No valid size has these values, so a field that the call leaves unwritten shows up in the
    // comparison.
    mv::ViewRect size{-1, -1, -1, -1};
    EXPECT_EQ(view->getSize(&size), mv::kResultOk);
    return size;
}

SIZE clientOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    return {client.right, client.bottom};
}

// Through the interface table's slot 3, as a host calls it: `this` first, the factor in XMM1.
mv::tresult setFactorThroughSlot(mv::ContentScale* scale, float factor) {
    using Method = mv::tresult (*)(void*, float);
    // The object's first pointer leads to its method table. Calling entry 3, counted from 0, by
    // hand exposes a changed method order or signature that an ordinary call would compile around.
    void** table = *reinterpret_cast<void***>(scale);
    return reinterpret_cast<Method>(table[3])(scale, factor);
}

TEST_F(ViewTest, TakesTheHostsContentScale) {
    auto* scale = query<mv::ContentScale>(view);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(setFactorThroughSlot(scale, 2.0f), mv::kResultTrue);
    mv::ViewRect size = sizeOf(view);
    EXPECT_EQ(std::vector<int>({size.left, size.top, size.right, size.bottom}),
              std::vector<int>({0, 0, 1880, 1344}));
    // At factor 2 the accepted extent is 1880 by 1344, again wherever it lies: 1980 - 100 and 1394
    // - 50.
    mv::ViewRect exact{100, 50, 1980, 1394};
    EXPECT_EQ(view->onSize(&exact), mv::kResultOk);
    mv::ViewRect unscaled{0, 0, 940, 672};
    EXPECT_EQ(view->onSize(&unscaled), mv::kResultFalse);
    mv::ViewRect constrained{10, 20, 30, 40};
    EXPECT_EQ(view->checkSizeConstraint(&constrained), mv::kResultOk);
    EXPECT_EQ(std::vector<int>({constrained.right, constrained.bottom}), std::vector<int>({1890, 1364}));
    // NaN compares false with every bound, so a range check must be written to refuse it and not
    // merely to look for values outside.
    for (const float refused : {0.5f, 0.99f, 4.5f, 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(setFactorThroughSlot(scale, refused), mv::kInvalidArgument) << refused;
        EXPECT_EQ(sizeOf(view).right, 1880) << "the factor before stays, after " << refused;
    }
    EXPECT_EQ(scale->setContentScaleFactor(1.5f), mv::kResultTrue);
    EXPECT_EQ(std::vector<int>({sizeOf(view).right, sizeOf(view).bottom}), std::vector<int>({1410, 1008}));
    // The scale facet is the same object: it leads back to the view.
    void* back = nullptr;
    ASSERT_EQ(scale->queryInterface(mv::tuid(mv::View::iid), &back), mv::kResultOk);
    EXPECT_EQ(back, view);
    // Three references are held here: the fixture's, `scale` and `back`. Releasing two leaves 2,
    // then 1.
    EXPECT_EQ(view->release(), 2u);
    EXPECT_EQ(scale->release(), 1u);
}

TEST_F(ViewTest, TheWindowTakesTheFactorBeforeAndAfterAttached) {
    auto* scale = query<mv::ContentScale>(view);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->setContentScaleFactor(1.5f), mv::kResultTrue);
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    HWND editor = GetWindow(parent, GW_CHILD);
    SIZE client = clientOf(editor);
    EXPECT_EQ(std::vector<LONG>({client.cx, client.cy}), std::vector<LONG>({1410, 1008}));
    // The open window must resize at once, without being attached again.
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), mv::kResultTrue);
    client = clientOf(editor);
    EXPECT_EQ(std::vector<LONG>({client.cx, client.cy}), std::vector<LONG>({1880, 1344}));
    EXPECT_EQ(sizeOf(view).right, 1880);
    // A click where VORTEL is drawn at 2x presses VORTEL.
    const tl::Settings before = tl::viewSnapshot(instance.unit->model()).settings;
    // Mouse positions are in scaled pixels, so the unscaled point 800, 620 is doubled.
    wintest::click(editor, 2 * 800, 2 * 620);
    EXPECT_NE(tl::sectionOrder(tl::viewSnapshot(instance.unit->model()).settings), tl::sectionOrder(before));
    // The host's factor outlasts the parent's DPI changes.
    SendMessageW(editor, WM_DPICHANGED, MAKEWPARAM(96, 96), 0);
    EXPECT_EQ(clientOf(editor).cx, 1880);
    EXPECT_EQ(view->removed(), mv::kResultOk);
    EXPECT_EQ(sizeOf(view).right, 1880) << "closed, the view keeps the host's factor";
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    EXPECT_EQ(clientOf(GetWindow(parent, GW_CHILD)).cx, 1880) << "and opens at it again";
    EXPECT_EQ(view->removed(), mv::kResultOk);
    EXPECT_EQ(scale->release(), 1u);
}

// This test program declares no DPI awareness, so Windows reports 96 DPI for its windows.
TEST_F(ViewTest, WithoutAFactorTheWindowFollowsItsMonitorsDpi) {
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    HWND editor = GetWindow(parent, GW_CHILD);
    EXPECT_EQ(morvwin::windowDpi(parent), 96u);
    EXPECT_EQ(clientOf(editor).cx, 940);
    // This message carries no DPI, so the window has to ask its parent, which still answers 96.
    SendMessageW(editor, WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_EQ(clientOf(editor).cx, 940) << "the parent is still at 96 DPI";
    // The scale is the DPI over 96: 192 gives 2 and a width of 1880, 144 gives 1.5 and 1410. No
    // suggested rectangle is passed, so the size must come from the DPI alone.
    SendMessageW(editor, WM_DPICHANGED, MAKEWPARAM(192, 192), 0);
    SIZE client = clientOf(editor);
    EXPECT_EQ(std::vector<LONG>({client.cx, client.cy}), std::vector<LONG>({1880, 1344}));
    EXPECT_EQ(std::vector<int>({sizeOf(view).right, sizeOf(view).bottom}), std::vector<int>({1880, 1344}));
    SendMessageW(editor, WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
    EXPECT_EQ(clientOf(editor).cx, 1410);
    SendMessageW(editor, WM_DPICHANGED_AFTERPARENT, 0, 0);
    EXPECT_EQ(clientOf(editor).cx, 940) << "back to the parent's own DPI";
    EXPECT_EQ(view->removed(), mv::kResultOk);
}

}  // namespace
