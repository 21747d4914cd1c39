// The plug-in's editor view as hosts use it: attach, remove, re-attach, odd parents, sizes, the
// last release while attached, and no windows or GDI objects left behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <ole2.h>

#include "editor/pane.h"
#include "plugin/mv/mv.h"
#include "plugin/unit.h"
#include "tests/editor/window_fixture.h"
#include "tests/plugin/fakes.h"

namespace {

// The interface pointer comes with a reference of its own, which the caller must release. Null
// means the object does not offer the interface.
template <class Interface, class Object>
Interface* query(Object* object) {
    void* out = nullptr;
    if (object->queryInterface(mv::tuid(Interface::iid), &out) != mv::kResultOk) return nullptr;
    return static_cast<Interface*>(out);
}

// Counts direct children only: GW_CHILD gives the first child and GW_HWNDNEXT walks its siblings,
// so controls inside the editor window are not included.
int childCount(HWND parent) {
    int count = 0;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        ++count;
    return count;
}

// One instance with its controller, as a host holds it.
struct Instance {
    // Holds two references, one from new and one from the query, and the destructor gives both
    // back. A test that releases one early must set its pointer to null, or it would be released
    // twice.
    Instance() : unit(new tlvst::Unit()), controller(query<mv::Controller>(unit)) {}
    ~Instance() {
        if (controller != nullptr) controller->release();
        if (unit != nullptr) unit->release();
    }
    mv::View* view() { return controller->createView("editor"); }

    // Declared before controller because members are initialised in this order and controller is
    // obtained from unit.
    tlvst::Unit* unit;
    mv::Controller* controller;
};

// Each test starts with one instance, a parent window and an unattached view. The view goes first
// in TearDown, then the parent; the instance is destroyed with the fixture afterwards.
class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent = wintest::makeParent();
        ASSERT_NE(parent, nullptr);
        view = instance.view();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (view != nullptr) {
            // Zero means this was the last reference, so every test has to balance the references
            // it takes.
            EXPECT_EQ(view->release(), 0u);
        }
        DestroyWindow(parent);
        wintest::pump();
    }

    Instance instance;
    HWND parent = nullptr;
    mv::View* view = nullptr;
};

TEST_F(ViewTest, AnswersForItsInterfacesOnly) {
    // Starts as a non-null junk value, so that finding null after a refused query proves the call
    // wrote it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(view->queryInterface(mv::tuid(mv::View::iid), &out), mv::kResultOk);
    EXPECT_EQ(out, view);
    // The successful query added a second reference; dropping it leaves the fixture's own.
    EXPECT_EQ(view->release(), 1u);
    EXPECT_EQ(view->queryInterface(mv::tuid(mv::Object::iid), &out), mv::kResultOk);
    EXPECT_EQ(view->release(), 1u);
    EXPECT_EQ(view->queryInterface(mv::tuid(mv::Controller::iid), &out), mv::kNoInterface);
    EXPECT_EQ(out, nullptr);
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
    // The top left corner is kept and the far corner is moved to the fixed size: 10 + 940 = 950
    // and 20 + 672 = 692.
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
    // A non-null value that is not a window handle, so a null check alone would not refuse it.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(static_cast<INT_PTR>(0x4321)), "HWND"),
              mv::kResultFalse);
    // None of the refused calls may leave a window behind.
    EXPECT_EQ(childCount(parent), 0);
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
    HWND editor = GetWindow(parent, GW_CHILD);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(view->attached(parent, "HWND"), mv::kResultFalse);
    EXPECT_EQ(childCount(parent), 1);
    EXPECT_TRUE(IsWindow(editor)) << "the first window stays";
    EXPECT_EQ(view->removed(), mv::kResultOk);
    EXPECT_FALSE(IsWindow(editor));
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
    // Press and release at the same point, so the whole gesture is expected to give a single
    // performEdit between its begin and end.
    wintest::send(editor, WM_LBUTTONDOWN, 367 + 63 + 58, 570, MK_LBUTTON);
    wintest::send(editor, WM_LBUTTONUP, 367 + 63 + 58, 570);
    wintest::click(editor, 700, 30);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{
                                 "beginEdit 100", "performEdit 100 0.500000", "endEdit 100", "setDirty 1",
                                 "beginEdit 102", "performEdit 102 1.000000", "endEdit 102", "setDirty 1"}));
    // The button is not released here, so the gesture is still open and its endEdit has to come
    // from removed().
    wintest::send(editor, WM_LBUTTONDOWN, 700, 570, MK_LBUTTON);
    EXPECT_EQ(view->removed(), mv::kResultOk);
    EXPECT_EQ(handler.calls.back(), "endEdit 101") << "removing the view ends the gesture";
    // The handler is a local that ends before TearDown releases the view, so the controller must
    // let go of it here.
    EXPECT_EQ(instance.controller->setComponentHandler(nullptr), mv::kResultOk);
}

// After both of the instance's references are gone, the attached view has to keep the unit alive
// by itself; the click would otherwise reach a destroyed engine.
TEST_F(ViewTest, TheUnitOutlivesItsOtherReferences) {
    ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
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
    // Windows destroys child windows along with their parent, so the editor vanishes without a
    // call to the view. removed() must cope with that, and the view must be ready to attach again.
    DestroyWindow(parent);
    parent = nullptr;
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(view->removed(), mv::kResultOk);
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
    // Sends the refresh message directly, so the second editor runs three refreshes without
    // waiting for its timer, and none of them may disturb the first instance.
    for (int i = 0; i < 3; ++i)
        SendMessageW(GetWindow(otherParent, GW_CHILD), WM_TIMER, morvwin::refreshTimerId, 0);
    EXPECT_EQ(second->removed(), mv::kResultOk);
    EXPECT_EQ(instance.unit->model().preview.load(), 1) << "closing one editor leaves the other playing";
    EXPECT_EQ(second->release(), 0u);
    DestroyWindow(otherParent);
}

TEST_F(ViewTest, AHundredOpenAndCloseCyclesLeaveNothingBehind) {
    int cycle = 0;
    // An ASSERT inside the lambda leaves just the lambda, so the loop below also tests
    // HasFatalFailure to stop at the first broken cycle.
    const auto openAndClose = [this, &cycle] {
        ASSERT_EQ(view->attached(parent, "HWND"), mv::kResultOk);
        HWND editor = GetWindow(parent, GW_CHILD);
        SendMessageW(editor, WM_TIMER, morvwin::refreshTimerId, 0);
        // Paints at once on every tenth cycle. The count starts at 0, so the warm-up cycle paints
        // too and set-up done by drawing falls before the baseline counts.
        if (cycle++ % 10 == 0) RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        wintest::click(editor, 430, 30);  // with an open text entry
        ASSERT_NE(GetDlgItem(editor, 0x37), nullptr);
        ASSERT_EQ(view->removed(), mv::kResultOk);
        ASSERT_FALSE(IsWindow(editor));
        wintest::pump();
    };
    // Hosts run their windows on an OLE thread. One cycle first, so that process-wide set-up
    // (GDI+, OLE, the edit control's font) is not counted as a leak.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    // Leaves cycle at 1, so the loop below runs it for 1 to 100: a hundred measured cycles after
    // this one.
    openAndClose();
    const unsigned gdiBefore = wintest::gdiObjectCount();
    const unsigned userBefore = wintest::userObjectCount();
    // Two zero counts would compare equal at the end and prove nothing.
    ASSERT_GT(gdiBefore, 0u);
    ASSERT_GT(userBefore, 0u);
    while (cycle <= 100 && !HasFatalFailure()) openAndClose();
    EXPECT_EQ(childCount(parent), 0);
    EXPECT_EQ(wintest::gdiObjectCount(), gdiBefore);
    EXPECT_EQ(wintest::userObjectCount(), userBefore);
    // A timer of a destroyed editor would still be delivered to this thread.
    MSG message;
    // Timer messages for any window of this thread are taken from the queue and counted without
    // being dispatched.
    int strayTimers = 0;
    const ULONGLONG until = GetTickCount64() + 150;
    while (GetTickCount64() < until)
        while (PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++strayTimers;
    EXPECT_EQ(strayTimers, 0);
    OleUninitialize();
}

}  // namespace
