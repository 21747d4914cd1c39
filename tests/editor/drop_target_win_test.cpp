// The editor's OLE drop target, called through its registration with data objects written here.
#include "editor/drop_target_win.h"

#include <gtest/gtest.h>

#include "editor/file_drag_win.h"
#include "ole_fixtures_win.h"

namespace {

using ole::TestData;
using morvwin::drop::DropSupport;

// Used as the helpers' default: with everything allowed by the source, the effect that comes back
// shows the target's own preference.
constexpr DWORD allEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
constexpr POINTL point{100, 100};

std::vector<std::uint8_t> hdrop(const std::vector<std::wstring>& files) {
    return ole::dropFilesBytes(files);
}

class DropTargetTest : public ::testing::Test {
  protected:
    // The target is fetched back from the window's registration, so the tests call the object that
    // a real drag would reach. The fixture owns the reference behind target and gives it back in
    // TearDown.
    void SetUp() override {
        ASSERT_TRUE(ole.ok());
        ASSERT_TRUE(morvwin::drop::registerDropTarget(support, receiver, window.child()));
        target = ole::registeredTarget(window.child());
        ASSERT_NE(target, nullptr) << "OLE holds the registered target";
        EXPECT_EQ(static_cast<IDropTarget*>(support.target), target);
    }
    // Detaching comes first because it drops the references held by support and by OLE; only then
    // can the fixture's Release bring the count to 0. A null target means that SetUp stopped early
    // or that a test gave its reference up, so there is nothing to release.
    void TearDown() override {
        morvwin::drop::detachDropTarget(support);
        if (target) {
            EXPECT_EQ(target->Release(), 0u) << "the test held the last reference";
        }
    }

    // The effect is an in and out value, as OLE passes it: it goes in as what the source allows
    // and comes back as the one effect the target chose.
    DWORD enter(IDataObject* data, DWORD allowed = allEffects) {
        DWORD effect = allowed;
        EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, point, &effect), S_OK);
        return effect;
    }
    DWORD over(DWORD allowed = allEffects) {
        DWORD effect = allowed;
        EXPECT_EQ(target->DragOver(MK_LBUTTON, point, &effect), S_OK);
        return effect;
    }
    // The key state is 0 because a drop comes when the mouse button has been let go.
    DWORD drop(IDataObject* data, DWORD allowed = allEffects) {
        DWORD effect = allowed;
        EXPECT_EQ(target->Drop(data, 0, point, &effect), S_OK);
        return effect;
    }
    // The path a complete drag of the data object delivers, or "(none)" without a delivery.
    std::wstring delivered(IDataObject* data) {
        // Cleared first, so back() can only be a path of this drag. An empty string is still a
        // delivery and stands for no usable path, while "(none)" means that the receiver got no
        // call.
        receiver.files.clear();
        enter(data);
        drop(data);
        return receiver.files.empty() ? L"(none)" : receiver.files.back();
    }

    // Declared first, so it is constructed before the window and the receiver and destroyed after
    // them.
    ole::OleScope ole;
    ole::TestWindow window{40, 40, 320, 200};
    ole::TestReceiver receiver;
    DropSupport support;
    IDropTarget* target = nullptr;
};

TEST_F(DropTargetTest, EnterOverLeaveAndDropDriveTheHighlight) {
    TestData data(CF_HDROP, hdrop({L"C:\\s\\a.wav"}));
    EXPECT_EQ(enter(&data), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(receiver.highlights, std::vector<bool>{true});
    EXPECT_EQ(over(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(over(DROPEFFECT_LINK), DWORD{DROPEFFECT_LINK});
    // The highlight follows whether an effect is possible, not which one. Going from copy to link
    // reports nothing, move alone turns it off, and the next call with everything allowed turns it
    // on again: five calls, three reports.
    EXPECT_EQ(over(DROPEFFECT_MOVE), DWORD{DROPEFFECT_NONE}) << "a move is never accepted";
    EXPECT_EQ(over(), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(receiver.highlights, (std::vector<bool>{true, false, true})) << "only changes are reported";
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(receiver.highlights, (std::vector<bool>{true, false, true, false})) << "leaving clears at once";
    // Leaving also forgets what enter found acceptable, so a DragOver without a new enter gets no
    // effect even with everything allowed.
    EXPECT_EQ(over(), DWORD{DROPEFFECT_NONE}) << "nothing is acceptable after leaving";

    receiver.highlights.clear();
    EXPECT_EQ(enter(&data), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(drop(&data), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(receiver.highlights, (std::vector<bool>{true, false}));
    EXPECT_EQ(receiver.files, std::vector<std::wstring>{L"C:\\s\\a.wav"});

    // The effect of a drop depends on the receiver's result, so the source learns that nothing was
    // taken although enter had answered copy.
    receiver.loads = false;
    EXPECT_EQ(enter(&data), DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(drop(&data), DWORD{DROPEFFECT_NONE}) << "a file that does not load leaves no effect";
    // A medium from GetData belongs to the caller, who must release it. The counts span the drags
    // of this whole test, the failed load included.
    EXPECT_EQ(data.gotMedia, data.mediaReleases.released) << "every medium is released";
}

TEST_F(DropTargetTest, EffectChoiceOnEnter) {
    TestData data(CF_HDROP, hdrop({L"C:\\s\\a.wav"}));
    // Copy wins where it is allowed, link is taken only without copy, and move on its own counts
    // as nothing.
    const struct {
        DWORD allowed;
        DWORD effect;
    } cases[] = {{DROPEFFECT_MOVE, DROPEFFECT_NONE},
                 {DROPEFFECT_COPY | DROPEFFECT_LINK, DROPEFFECT_COPY},
                 {DROPEFFECT_LINK, DROPEFFECT_LINK},
                 {DROPEFFECT_NONE, DROPEFFECT_NONE}};
    for (const auto& c : cases) {
        receiver.highlights.clear();
        EXPECT_EQ(enter(&data, c.allowed), c.effect) << c.allowed;
        // A refused enter reports nothing rather than false, since the highlight was already off.
        // The drop below ends the drag, so the next row starts from off again.
        EXPECT_EQ(receiver.highlights, c.effect ? std::vector<bool>{true} : std::vector<bool>{}) << c.allowed;
        EXPECT_EQ(drop(&data, c.allowed), c.effect) << c.allowed;
    }
}

TEST_F(DropTargetTest, PathsFromEveryFormat) {
    // The ANSI row holds the single byte 0xE9, which code page 1252 maps to this same U+00E9, so
    // that row relies on an ANSI code page that agrees.
    const std::wstring cafe = L"C:\\s\\caf\u00E9.wav";
    // An empty path here expects a delivery without a usable file, not a missing delivery. In the
    // first row the text file is passed over and the search stops at b.wav. The row without a
    // terminator holds two wide characters, C and a colon, and no closing zero: the block's size
    // has to bound the reading.
    const struct {
        const char* name;
        CLIPFORMAT format;
        std::vector<std::uint8_t> bytes;
        std::wstring path;
    } cases[] = {
        {"three files, the second a WAV", CF_HDROP,
         hdrop({L"C:\\s\\notes.txt", L"C:\\s\\b.wav", L"C:\\s\\c.wav"}), L"C:\\s\\b.wav"},
        {"files without a usable one", CF_HDROP, hdrop({L"C:\\s\\a.flac", L"\\\\host\\s\\a.wav"}), L""},
        {"quoted text with CR LF", CF_UNICODETEXT, ole::wideBytes(L"\"C:\\s\\a.wav\"\r\n"),
         L"C:\\s\\a.wav"},
        {"forward slashes", CF_UNICODETEXT, ole::wideBytes(L"C:/s/t/a.aiff"), L"C:\\s\\t\\a.aiff"},
        {"a quote on one side", CF_UNICODETEXT, ole::wideBytes(L"\"C:\\s\\a.wav"), L""},
        {"two lines", CF_UNICODETEXT, ole::wideBytes(L"C:\\s\\a.wav\r\nC:\\s\\b.wav"), L""},
        {"ANSI text", CF_TEXT, ole::narrowBytes("C:\\s\\caf\xE9.wav"), cafe},
        {"FileNameW", ole::fileNameW(), ole::wideBytes(L"C:\\s\\w.aif"), L"C:\\s\\w.aif"},
        {"FileName", ole::fileName(), ole::narrowBytes("C:\\s\\n.aifc"), L"C:\\s\\n.aifc"},
        {"text without a terminator", CF_UNICODETEXT, {'C', 0, ':', 0}, L""},
        {"an empty block", CF_UNICODETEXT, {}, L""},
    };
    for (const auto& c : cases) {
        // A new data object for each row keeps its media counts apart, so a missing release is
        // reported under the right name.
        TestData data(c.format, c.bytes);
        EXPECT_EQ(delivered(&data), c.path) << c.name;
        EXPECT_EQ(data.gotMedia, data.mediaReleases.released) << c.name;
    }
}

TEST_F(DropTargetTest, FormatsAreTriedInOrder) {
    TestData data;
    // The entries stand in the reverse of the expected preference, so the result can only come
    // from the target's order and not from the data object's.
    data.entries = {{CF_TEXT, ole::narrowBytes("C:\\s\\text.wav")},
                    {CF_UNICODETEXT, ole::wideBytes(L"C:\\s\\unicode.wav")},
                    {CF_HDROP, hdrop({L"C:\\s\\notes.txt"})}};
    EXPECT_EQ(delivered(&data), L"C:\\s\\unicode.wav") << "a file list without a usable path gives way";
    // The two file name formats are asked for although the object lacks them, and CF_TEXT is not,
    // because the search ends at the first format that gives a usable path.
    const std::vector<CLIPFORMAT> order = {CF_HDROP, ole::fileNameW(), ole::fileName(),
                                           CF_UNICODETEXT};
    EXPECT_EQ(data.got, order);
    ASSERT_GE(data.queried.size(), 1u);
    // The request has to be the usual one for a whole item in global memory: no target device,
    // full content, and -1 for all pages. A source that compares these fields strictly would
    // refuse anything else.
    const FORMATETC& asked = data.queried.front();
    EXPECT_EQ(asked.cfFormat, CF_HDROP);
    EXPECT_EQ(asked.ptd, nullptr);
    EXPECT_EQ(asked.dwAspect, DWORD{DVASPECT_CONTENT});
    EXPECT_EQ(asked.lindex, -1);
    EXPECT_EQ(asked.tymed, DWORD{TYMED_HGLOBAL});

    TestData all;
    all.entries = {{CF_TEXT, ole::narrowBytes("x")}};
    // With each query refused, the search can't stop early, so the recorded list shows the
    // complete order of the five formats.
    all.answers = TestData::Answers::refuseAll;
    enter(&all);
    std::vector<CLIPFORMAT> queried;
    for (const FORMATETC& f : all.queried) queried.push_back(f.cfFormat);
    EXPECT_EQ(queried, (std::vector<CLIPFORMAT>{CF_HDROP, ole::fileNameW(), ole::fileName(),
                                                CF_UNICODETEXT, CF_TEXT}));
    // No drop follows, so the drag is ended here before the data object goes out of scope.
    target->DragLeave();
}

TEST_F(DropTargetTest, AcceptanceFromAnswersAndTheFormatList) {
    const auto entry = [](CLIPFORMAT format, DWORD tymed) {
        return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
    };
    // Seventy entries that match none of the wanted formats: more than the 64 that the target may
    // read, and enough to put a wanted one on either side of that limit.
    std::vector<FORMATETC> unrelated(70, entry(CF_BITMAP, TYMED_GDI));
    // The place counts from 1. For 64 it copies 63 unrelated entries and appends the wanted one as
    // the 64th; for 65 it copies 64, so the wanted one lies just past the limit.
    const auto listWith = [&](std::size_t place, FORMATETC wanted) {
        std::vector<FORMATETC> list(unrelated.begin(),
                                    unrelated.begin() + static_cast<std::ptrdiff_t>(place - 1));
        list.push_back(wanted);
        return list;
    };
    // A refusal is checked against the object's own format list, where the format must offer
    // global memory, alone or among other media. If there is no list, a plain refusal stands, but
    // "not implemented" counts as acceptable because the object has said nothing either way. If a
    // list exists it decides in both cases.
    const struct {
        const char* name;
        TestData::Answers answers;
        bool hasList;
        std::vector<FORMATETC> listed;
        bool acceptable;
    } cases[] = {
        {"refused, listed as global memory",
         TestData::Answers::refuseAll,
         true,
         {entry(CF_HDROP, TYMED_HGLOBAL)},
         true},
        {"refused, listed as a stream only",
         TestData::Answers::refuseAll,
         true,
         {entry(CF_HDROP, TYMED_ISTREAM)},
         false},
        {"refused, listed with several media",
         TestData::Answers::refuseAll,
         true,
         {entry(CF_UNICODETEXT, TYMED_ISTREAM | TYMED_HGLOBAL)},
         true},
        {"refused, listed 64th", TestData::Answers::refuseAll, true,
         listWith(64, entry(CF_TEXT, TYMED_HGLOBAL)), true},
        {"refused, listed 65th", TestData::Answers::refuseAll, true,
         listWith(65, entry(CF_TEXT, TYMED_HGLOBAL)), false},
        {"refused, nothing listed", TestData::Answers::refuseAll, true, {}, false},
        {"refused, no list", TestData::Answers::refuseAll, false, {}, false},
        {"not implemented, no list", TestData::Answers::notImplemented, false, {}, true},
        {"not implemented, a list without the formats", TestData::Answers::notImplemented, true, unrelated,
         false},
    };
    for (const auto& c : cases) {
        // Created before the drag, so that it is in place when the target frees the device blocks.
        ole::FreeSpy spy;
        TestData data;
        data.answers = c.answers;
        data.hasList = c.hasList;
        data.listed = c.listed;
        receiver.highlights.clear();
        EXPECT_EQ(enter(&data), c.acceptable ? DWORD{DROPEFFECT_COPY} : DWORD{DROPEFFECT_NONE}) << c.name;
        EXPECT_EQ(receiver.highlights, c.acceptable ? std::vector<bool>{true} : std::vector<bool>{})
            << c.name;
        // The list with 70 entries shows that the limit applies to what is fetched, not only to
        // what is compared.
        EXPECT_LE(data.listFetched, 64) << c.name;
        EXPECT_EQ(data.listsAlive, 0) << c.name << ": the list is released";
        // The device block in a listed FORMATETC belongs to whoever enumerates it and must be
        // freed with the COM allocator. This is checked only where the spy could be registered.
        if (spy.registered()) {
            for (void* device : data.listedDevices)
                EXPECT_TRUE(spy.wasFreed(device)) << c.name << ": device block";
        }
        // Turns the highlight off so that the next accepted row reports true again; the false
        // recorded here is wiped by the clear above.
        target->DragLeave();
    }
}

TEST_F(DropTargetTest, NullArgumentsAndOtherData) {
    // A null effect pointer is an error, since there is nowhere to put the answer. A null data
    // object with a valid pointer is an ordinary refusal: S_OK with no effect.
    DWORD effect = allEffects;
    EXPECT_EQ(target->DragEnter(nullptr, 0, point, nullptr), E_POINTER);
    EXPECT_EQ(target->DragOver(0, point, nullptr), E_POINTER);
    EXPECT_EQ(target->Drop(nullptr, 0, point, nullptr), E_POINTER);
    EXPECT_EQ(target->DragEnter(nullptr, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE}) << "no data object, no drop";
    TestData bitmap(CF_BITMAP, {1, 2, 3});
    EXPECT_EQ(enter(&bitmap), DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(drop(&bitmap), DWORD{DROPEFFECT_NONE});
    EXPECT_TRUE(receiver.highlights.empty());
    EXPECT_TRUE(receiver.files.empty()) << "an unacceptable drag delivers nothing";

    // The format alone makes enter accept this drag. The network path is turned down when the text
    // is read, and the receiver still gets its call, with an empty path.
    TestData unusable(CF_UNICODETEXT, ole::wideBytes(L"\\\\host\\share\\a.wav"));
    EXPECT_EQ(delivered(&unusable), L"") << "an offered format without a usable path delivers an empty path";
}

TEST_F(DropTargetTest, InterfacesAndRegistration) {
    // Starts as a non-null value, so the null check below proves that a failed QueryInterface
    // cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(target->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(target->QueryInterface(IID_IDropTarget, nullptr), E_POINTER);
    // Each successful call adds a reference, released at once; a forgotten one would keep the
    // count in TearDown above 0. Both interfaces give the same pointer.
    for (REFIID iid : {IID_IUnknown, IID_IDropTarget}) {
        ASSERT_EQ(target->QueryInterface(iid, &out), S_OK);
        EXPECT_EQ(out, static_cast<void*>(target));
        target->Release();
    }
    // The window is a different one, so it is the target already held by support that makes this
    // fail.
    EXPECT_FALSE(morvwin::drop::registerDropTarget(support, receiver, window.frame()))
        << "one target per Pane";
    // A failed registration must leave the support as it was, whether the window is null or
    // already has a target; the null fields below check that nothing is half set.
    DropSupport other;
    EXPECT_FALSE(morvwin::drop::registerDropTarget(other, receiver, nullptr));
    EXPECT_FALSE(morvwin::drop::registerDropTarget(other, receiver, window.child())) << "already registered";
    EXPECT_EQ(other.target, nullptr);
    EXPECT_EQ(other.window, nullptr);
}

TEST_F(DropTargetTest, RefusesEveryDragDuringTheWindowsOwnDrag) {
    TestData data(CF_HDROP, hdrop({L"C:\\s\\a.wav"}));
    {
        // The refusal lasts as long as this object lives and ends at the closing brace, which is
        // why the same data is accepted further down.
        const morvwin::drop::OwnDrag ownDrag(support);
        EXPECT_EQ(enter(&data), DWORD{DROPEFFECT_NONE});
        EXPECT_EQ(over(), DWORD{DROPEFFECT_NONE});
        EXPECT_EQ(drop(&data), DWORD{DROPEFFECT_NONE});
        EXPECT_TRUE(receiver.highlights.empty()) << "no Release to load sample look";
        EXPECT_TRUE(receiver.files.empty());
    }
    EXPECT_EQ(delivered(&data), L"C:\\s\\a.wav") << "after the own drag, drops are taken again";

    // Destroyed at the end of the test body, after the detach has emptied support, so its
    // destructor must cope with a support that has no target.
    morvwin::drop::OwnDrag outliving(support);
    morvwin::drop::detachDropTarget(support);
    EXPECT_EQ(support.target, nullptr) << "the scope outlives the target's registration harmlessly";
}

TEST_F(DropTargetTest, DropAfterTheEditorClosed) {
    TestData data(CF_HDROP, hdrop({L"C:\\s\\a.wav"}));
    EXPECT_EQ(enter(&data), DWORD{DROPEFFECT_COPY});
    // Detached in mid-drag: OLE may still hold the target and call it, so each later call has to
    // succeed while answering no effect.
    morvwin::drop::detachDropTarget(support);
    morvwin::drop::detachDropTarget(support);  // harmless twice
    // OLE keeps the registered target in this window property, so a null value shows that the
    // registration is gone.
    EXPECT_EQ(GetPropW(window.child(), L"OleDropTargetInterface"), nullptr) << "registration revoked";
    EXPECT_EQ(over(), DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(drop(&data), DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(enter(&data), DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(receiver.highlights, std::vector<bool>{true}) << "the closed editor hears nothing more";
    EXPECT_TRUE(receiver.files.empty());
    // The test's own reference plus this one makes 2; a higher count would mean that support or
    // OLE still held one. The Release below takes it back for TearDown.
    EXPECT_EQ(target->AddRef(), 2u) << "alive on the test's reference alone";
    target->Release();
}

TEST_F(DropTargetTest, ReceiverDetachingDuringItsHighlightCall) {
    TestData data(CF_HDROP, hdrop({L"C:\\s\\a.wav"}));
    // A pointer without a reference of its own. With target set to null, TearDown won't release a
    // second time.
    IDropTarget* raw = target;
    target->Release();  // only the Pane and OLE hold it now
    target = nullptr;
    ULONG referencesDuringCall = 0;
    // The detach drops the last outside references while DragEnter is still running. Only the
    // reference that the call took for itself is left, so AddRef answers 1 + 1 = 2. Without it the
    // object would be destroyed under its own method.
    receiver.onHighlight = [&](bool) {
        morvwin::drop::detachDropTarget(support);
        referencesDuringCall = raw->AddRef();
        raw->Release();
    };
    DWORD effect = allEffects;
    EXPECT_EQ(raw->DragEnter(&data, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(referencesDuringCall, 2u) << "the call keeps its own reference";
    // From here on raw must not be used: the call's reference was the last one.
    EXPECT_EQ(receiver.highlights, std::vector<bool>{true});
    EXPECT_EQ(GetPropW(window.child(), L"OleDropTargetInterface"), nullptr);
}

TEST_F(DropTargetTest, ReceiverDetachingWhenTheDropClearsTheHighlight) {
    TestData data(CF_HDROP, hdrop({L"C:\\s\\a.wav"}));
    EXPECT_EQ(enter(&data), DWORD{DROPEFFECT_COPY});
    // Set after enter, so it acts on the false with which the drop clears the highlight. That
    // comes before the delivery, and the drop must therefore look again whether the receiver is
    // still there.
    receiver.onHighlight = [&](bool shown) {
        if (!shown) morvwin::drop::detachDropTarget(support);
    };
    EXPECT_EQ(drop(&data), DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(receiver.highlights, (std::vector<bool>{true, false}));
    EXPECT_TRUE(receiver.files.empty()) << "the drop stops once the receiver is gone";
}

TEST(FileDrag, AnswersAndInterfaces) {
    // The new object comes with one reference, owned by the caller. Each QueryInterface below
    // raises it to 2, so Release answers 1 there and 0 at the end.
    morvwin::FileDrag* source = morvwin::FileDrag::create();
    ASSERT_NE(source, nullptr);
    // Escape wins whatever the buttons say. Otherwise the left button alone decides: while it is
    // down the drag goes on, and once it is up the drag ends in a drop, even with the right button
    // held.
    const struct {
        BOOL escape;
        DWORD keys;
        HRESULT answer;
    } cases[] = {{TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
                 {TRUE, 0, DRAGDROP_S_CANCEL},
                 {FALSE, MK_LBUTTON, S_OK},
                 {FALSE, MK_LBUTTON | MK_SHIFT, S_OK},
                 {FALSE, 0, DRAGDROP_S_DROP},
                 {FALSE, MK_RBUTTON, DRAGDROP_S_DROP}};
    for (const auto& c : cases)
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.answer) << c.escape << c.keys;
    for (DWORD effect : {DWORD{DROPEFFECT_NONE}, DWORD{DROPEFFECT_COPY}, DWORD{DROPEFFECT_MOVE}})
        EXPECT_EQ(source->GiveFeedback(effect), DRAGDROP_S_USEDEFAULTCURSORS);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(source->QueryInterface(IID_IDropTarget, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(source->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    for (REFIID iid : {IID_IUnknown, IID_IDropSource}) {
        ASSERT_EQ(source->QueryInterface(iid, &out), S_OK);
        // Cast to the interface first, because a class pointer need not have the same address as
        // its interface part once both become void pointers.
        EXPECT_EQ(out, static_cast<void*>(static_cast<IDropSource*>(source)));
        EXPECT_EQ(source->Release(), 1u);
    }
    EXPECT_EQ(source->Release(), 0u);
}

}  // namespace
