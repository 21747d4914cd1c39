// Files in and out of a real editor window: its registered drop target, shell drops, the Save
// WAV button and the drag export started from the drag button.
#include "editor/pane_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "editor/export_commands_win.h"
#include "audiofile/export_wav.h"
#include "editor/seams_win.h"
#include "file_fixtures_win.h"
#include "ole_fixtures_win.h"
#include "tests/audiofile/sample_fixtures.h"
#include "tests/editor/recording_sink.h"
#include "tests/editor/window_fixture_win.h"

namespace {

namespace fs = std::filesystem;
using ole::TestData;

constexpr POINTL point{100, 100};
// Effects the drag source permits. The drop target writes its own choice over this value, so each
// test sets it again before passing it to another call.
constexpr DWORD allEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the function returns.
void writeFile(const fs::path& path, const fixture::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using fixture::fileBytes;
using fixture::filesIn;
using fixture::lower;

// Global because the dialog hook is a plain function pointer and cannot capture a test's state. A
// test sets the path and the counter before it clicks.
fs::path savedAs;
int dialogsShown = 0;
// Stands in for GetSaveFileNameW: it answers at once as if the user had picked savedAs and pressed
// Save.
BOOL WINAPI saveAs(OPENFILENAMEW* dialog) {
    ++dialogsShown;
    const std::wstring answer = savedAs.wstring();
    // wstring::copy writes no terminator, so the next line adds one. The caller's buffer must hold
    // the path and one more character.
    answer.copy(dialog->lpstrFile, answer.size());
    dialog->lpstrFile[answer.size()] = L'\0';
    return TRUE;
}

// The colour the window shows at a point, as 0xRRGGBB.
std::uint32_t shownColour(HWND window, int x, int y) {
    // RDW_UPDATENOW paints before the call returns, so the pixel read below shows the current
    // state and not an older frame.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    // COLORREF keeps red in the low byte, so the channels are swapped: 0x203428 from GetPixel
    // becomes 0x283420.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

class PaneFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ole.ok());
        parent = wintest::makeParent();
        ASSERT_TRUE(wintest::waitForRender(engine));
        // withSink is read here, after the constructors have run, so a derived fixture must set it
        // in its constructor.
        pane = morvwin::createPane(parent, &engine, withSink ? &sink : nullptr);
        ASSERT_NE(pane, nullptr);
        window = pane->windowHandle();
        folder = fs::temp_directory_path() / ("morv-pane-files-" + std::to_string(GetTickCount64()));
        fs::create_directories(folder);
        wav = folder / "dropped.wav";
        writeFile(wav, fixture::wavFile({}, fixture::sineInts(24000, 1, 48000.0, 16, false)));
        exports = morvwin::exportsFolder();
        // Files left by an earlier run would upset the tests that count exports. The folder itself
        // goes too, so it may be absent until something is exported.
        fs::remove_all(exports);
    }
    void TearDown() override {
        // The pane goes before its parent window, and before the engine and sink it points to,
        // which are members and outlive TearDown. A test that destroys the pane itself sets it to
        // null.
        if (pane) morvwin::destroyPane(pane);
        DestroyWindow(parent);
        wintest::pump();
        // Puts the real dialog back, since the hook is global and would leak into later tests.
        morvwin::saveDialog = GetSaveFileNameW;
        fs::remove_all(folder);
        fs::remove_all(exports);
    }
    std::string sourceName() { return tl::viewSnapshot(engine).source->name; }
    // Encodes what an export should hold from the engine's state at the time of the call. Call it
    // while that state still matches the export, and after a render, because the loop is
    // dereferenced.
    std::vector<std::uint8_t> expectedExport() {
        const tl::ViewSnapshot view = tl::viewSnapshot(engine);
        return tl::encodeExportWav(*view.loop, engine.mix.load(), engine.output.load());
    }
    void sendShellDrop(const std::vector<std::wstring>& files) {
        // SendMessageW returns only after the window has handled the drop, so callers can check
        // the status text straight away.
        SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(ole::shellDrop(files)), 0);
    }

    bool withSink = true;
    ole::OleScope ole;
    tl::Engine engine;
    RecordingSink sink;
    HWND parent = nullptr;
    morvwin::Pane* pane = nullptr;
    HWND window = nullptr;
    fs::path folder;
    fs::path wav;
    fs::path exports;
};

TEST_F(PaneFilesTest, DropsThroughTheRegisteredTarget) {
    EXPECT_EQ(GetPropW(window, morvwin::dropReadyProperty), reinterpret_cast<HANDLE>(1));
    // This hands the test a reference of its own, which is given back by the Release at the end.
    IDropTarget* target = ole::registeredTarget(window);
    ASSERT_NE(target, nullptr);

    const std::uint32_t plainLook = shownColour(window, 40, 78);
    // The text file is listed first and is never created, so the drop succeeds only if the target
    // goes past it to the WAV.
    TestData files(CF_HDROP, ole::dropFilesBytes({(folder / "notes.txt").wstring(), wav.wstring()}));
    DWORD effect = allEffects;
    EXPECT_EQ(target->DragEnter(&files, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(shownColour(window, 40, 78), 0x283420u) << "the Release to load sample look";
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(shownColour(window, 40, 78), plainLook) << "leaving removes the look at once";

    effect = allEffects;
    target->DragEnter(&files, MK_LBUTTON, point, &effect);
    // DragEnter has replaced the value with its answer, so the full set is offered again for Drop.
    effect = allEffects;
    EXPECT_EQ(target->Drop(&files, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    EXPECT_EQ(pane->statusText(), "Sample loaded. Click Preview to listen.");
    EXPECT_EQ(sourceName(), "dropped.wav");
    // Exactly one call: the load reports once, and the earlier enter and leave reported nothing.
    EXPECT_EQ(sink.calls, std::vector<std::string>{"dirty"});
    EXPECT_EQ(shownColour(window, 40, 78), plainLook);

    const struct {
        const char* name;
        std::wstring text;
        DWORD effect;
        std::string status;
    } texts[] = {
        {"quoted with CR LF", L"\"" + wav.wstring() + L"\"\r\n", DROPEFFECT_COPY,
         "Sample loaded. Click Preview to listen."},
        {"a network path", L"\\\\host\\share\\a.wav", DROPEFFECT_NONE,
         "Drop a local WAV or AIFF file, or click Load sample."},
        {"a missing file", (folder / "gone.wav").wstring(), DROPEFFECT_NONE,
         "Cannot read the sample. Try a downloaded file on this PC."},
    };
    for (const auto& c : texts) {
        TestData text(CF_UNICODETEXT, ole::wideBytes(c.text));
        effect = allEffects;
        target->DragEnter(&text, MK_LBUTTON, point, &effect);
        effect = allEffects;
        // A refused drop also returns S_OK. The refusal shows in the effect and the status text.
        EXPECT_EQ(target->Drop(&text, 0, point, &effect), S_OK) << c.name;
        EXPECT_EQ(effect, c.effect) << c.name;
        EXPECT_EQ(pane->statusText(), c.status) << c.name;
    }

    // The drag enters while the editor is open and drops after it has closed, so the target has to
    // cope without its pane.
    effect = allEffects;
    target->DragEnter(&files, MK_LBUTTON, point, &effect);
    morvwin::destroyPane(pane);
    // Keeps TearDown from destroying the pane a second time.
    pane = nullptr;
    effect = allEffects;
    EXPECT_EQ(target->Drop(&files, 0, point, &effect), S_OK) << "the closed editor's target stays alive";
    EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
    EXPECT_EQ(target->Release(), 0u) << "the test held the last reference";
}

TEST_F(PaneFilesTest, ShellDropsTakeTheFirstUsablePath) {
    // The content is a valid WAV and only the extension is odd, so a refusal here comes from the
    // path and not from the data.
    const fs::path oddName = folder / "sample.dat";
    fs::copy_file(wav, oddName);
    sendShellDrop({oddName.wstring(), (folder / "notes.txt").wstring()});
    EXPECT_EQ(pane->statusText(), "Drop a local WAV or AIFF file, or click Load sample.");
    // The same odd file is now passed over and the second path is loaded.
    sendShellDrop({oddName.wstring(), wav.wstring()});
    EXPECT_EQ(pane->statusText(), "Sample loaded. Click Preview to listen.");
    EXPECT_EQ(sourceName(), "dropped.wav");
}

// Runs the same setup with a null sink, which gives a pane that takes shell drops but registers no
// OLE target.
class StandaloneFilesTest : public PaneFilesTest {
  protected:
    StandaloneFilesTest() { withSink = false; }
};

TEST_F(StandaloneFilesTest, ShellDropsTakeTheFirstFileAsItIs) {
    EXPECT_EQ(GetPropW(window, L"OleDropTargetInterface"), nullptr) << "no OLE target";
    EXPECT_EQ(GetPropW(window, morvwin::dropReadyProperty), nullptr);
    const fs::path oddName = folder / "sample.dat";
    fs::copy_file(wav, oddName);
    sendShellDrop({oddName.wstring(), wav.wstring()});
    EXPECT_EQ(sourceName(), "sample.dat") << "the first file, without the path rules";
    EXPECT_EQ(pane->statusText(), "");
    // Only the first path is tried: the readable WAV behind it is not used, and the earlier sample
    // stays loaded.
    sendShellDrop({(folder / "gone.wav").wstring(), wav.wstring()});
    EXPECT_EQ(pane->statusText(), "Choose a readable mono or stereo PCM WAV or AIFF.");
    EXPECT_EQ(sourceName(), "sample.dat");
    sendShellDrop({});
    EXPECT_EQ(pane->statusText(), "Choose a readable mono or stereo PCM WAV or AIFF.")
        << "an empty drop does nothing";
}

TEST_F(PaneFilesTest, SaveWavButton) {
    morvwin::saveDialog = saveAs;
    savedAs = folder / "saved.wav";
    dialogsShown = 0;
    {
        // The guard's block ends before the click, because std::mutex is not recursive and the
        // click is handled on this same thread.
        const std::lock_guard<std::mutex> guard(engine.lock);
        engine.renderFailed = true;
    }
    // With the render marked as failed, the button must refuse before it opens a dialog, hence the
    // count of 0.
    wintest::click(window, 540, 630);
    EXPECT_EQ(pane->statusText(), "Wait for the waveform before exporting.");
    EXPECT_EQ(dialogsShown, 0);
    {
        const std::lock_guard<std::mutex> guard(engine.lock);
        engine.renderFailed = false;
    }
    wintest::click(window, 540, 630);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(pane->statusText(), "WAV saved.");
    EXPECT_EQ(fileBytes(savedAs), expectedExport());
}

// The drag button dragged onto a window of the test that holds a drop target of its own.
TEST_F(PaneFilesTest, DragButtonExportsOntoATarget) {
    ole::TestWindow track(300, 300, 240, 160);
    ole::TestReceiver receiver;
    morvwin::drop::DropSupport support;
    ASSERT_TRUE(morvwin::drop::registerDropTarget(support, receiver, track.child()));
    // The centre of the track window: 300 + 240 / 2 = 420 and 300 + 160 / 2 = 380. The drop lands
    // by the real cursor, while the mouse messages below carry positions inside the editor.
    ASSERT_TRUE(SetCursorPos(420, 380));

    const int x = 650, y = 630;  // the drag button
    // A press and release without movement only shows the hint and exports nothing.
    wintest::click(window, x, y);
    EXPECT_EQ(pane->statusText(), "Drag this button onto an audio track to export.");
    wintest::send(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    // Movement counts on both axes together: 2 + 2 = 4 stays a press, while 3 + 2 = 5 below starts
    // the drag.
    wintest::send(window, WM_MOUSEMOVE, x + 2, y - 2, MK_LBUTTON);
    EXPECT_TRUE(filesIn(exports).empty()) << "4 pixels do not start the drag";
    // The whole drag runs inside this call, so the file and the delivery can be checked as soon as
    // it returns.
    wintest::send(window, WM_MOUSEMOVE, x + 3, y - 2, MK_LBUTTON);
    EXPECT_EQ(pane->statusText(), "Exported a WAV to the Music folder.");
    std::vector<fs::path> exported = filesIn(exports);
    ASSERT_EQ(exported.size(), 1u);
    ASSERT_EQ(receiver.files.size(), 1u);
    // Windows paths ignore case, so both sides are lowered before they are compared.
    EXPECT_EQ(lower(receiver.files.front()), lower(exported.front().wstring()));
    EXPECT_EQ(fileBytes(exported.front()), expectedExport());
    wintest::send(window, WM_LBUTTONUP, x + 3, y - 2);
    EXPECT_EQ(pane->statusText(), "Exported a WAV to the Music folder.")
        << "the release after the drag is quiet";

    // Escape is queued before the drag starts, because the mouse move below does not return until
    // the drag has ended. The drag takes the key from the queue and cancels.
    PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    wintest::send(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    wintest::send(window, WM_MOUSEMOVE, x, y + 5, MK_LBUTTON);
    EXPECT_EQ(pane->statusText(), "WAV saved in Music. You can also use Save WAV.");
    // One file from the completed drag and one from the cancelled drag. The receiver's count below
    // stays at 1 because the second was never delivered.
    EXPECT_EQ(filesIn(exports).size(), 2u) << "the cancelled drag keeps its file";
    EXPECT_EQ(receiver.files.size(), 1u);
    // Detached while the support, receiver and window, all locals of this test, still exist.
    morvwin::drop::detachDropTarget(support);
}

// The drag button dragged and released over the editor itself, with OLE's own drag loop: the
// editor refuses its own export, which stays in the exports folder, and takes it when it is
// dropped later.
TEST_F(PaneFilesTest, TheEditorRefusesItsOwnDragExport) {
    wintest::click(window, 800, 620);  // two VORTEL steps to lose
    wintest::click(window, 800, 620);
    // The clicks changed the sound, so the expected bytes are taken only after the new render is
    // ready.
    ASSERT_TRUE(wintest::waitForRender(engine));
    const auto historySize = [this] {
        const std::lock_guard<std::mutex> guard(engine.lock);
        return engine.history.size();
    };
    ASSERT_EQ(historySize(), 2u);
    const std::string source = sourceName();
    const std::vector<std::uint8_t> expected = expectedExport();
    // Drops the calls made so far, so that an empty list later shows the refused drag reported
    // nothing.
    sink.calls.clear();
    // The bottom right corner of the screen, above the windows that other test programs open.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // SWP_NOSIZE makes the two zeros ignored. On a 1920 by 1080 screen the window moves to 980,
    // 408.
    ASSERT_TRUE(SetWindowPos(parent, HWND_TOPMOST, screenWidth - 940, screenHeight - 672, 0, 0,
                             SWP_NOSIZE | SWP_NOACTIVATE));
    // Client coordinates, 10 pixels in from the 940 by 672 corner used above and well away from
    // the drag button.
    POINT onEditor{930, 662};
    ClientToScreen(window, &onEditor);
    // If another window covered this point, it would get the drop and the test would prove nothing
    // about the editor.
    ASSERT_EQ(WindowFromPoint(onEditor), window);
    ASSERT_TRUE(SetCursorPos(onEditor.x, onEditor.y));

    const int x = 650, y = 630;  // the drag button
    wintest::send(window, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    wintest::send(window, WM_MOUSEMOVE, x + 5, y, MK_LBUTTON);
    wintest::send(window, WM_LBUTTONUP, x + 5, y);
    wintest::pump();
    EXPECT_EQ(pane->statusText(), "WAV saved in Music. You can also use Save WAV.") << "a refused drop";
    EXPECT_EQ(sourceName(), source);
    // Loading a sample would lose these two steps, so the unchanged count shows that nothing was
    // loaded even briefly.
    EXPECT_EQ(historySize(), 2u);
    EXPECT_TRUE(sink.calls.empty());
    const std::vector<fs::path> exported = filesIn(exports);
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(fileBytes(exported.front()), expected);

    IDropTarget* target = ole::registeredTarget(window);
    ASSERT_NE(target, nullptr);
    // The same file arrives through a new data object after the editor's own drag has ended, so it
    // counts as an ordinary drop.
    TestData earlierExport(CF_HDROP, ole::dropFilesBytes({exported.front().wstring()}));
    DWORD effect = allEffects;
    EXPECT_EQ(target->DragEnter(&earlierExport, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
    effect = allEffects;
    EXPECT_EQ(target->Drop(&earlierExport, 0, point, &effect), S_OK);
    // Gives back only the test's reference. The pane is still open and keeps its target
    // registered.
    target->Release();
    EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY}) << "a file exported earlier is taken";
    EXPECT_EQ(pane->statusText(), "Sample loaded. Click Preview to listen.");
    EXPECT_EQ(sourceName(), exported.front().filename().string());
}

// A thread already in the multi-threaded apartment cannot start OLE: the editor works without
// its drop target.
TEST(PaneWithoutOle, ExplainsAndOffersSaveWav) {
    tl::Engine engine;
    RecordingSink sink;
    ASSERT_TRUE(wintest::waitForRender(engine));
    bool created = false;
    HANDLE property = nullptr;
    std::string opened, dragged;
    // A COM apartment belongs to a thread, so a fresh one is used. The pane is created, messaged
    // and destroyed on it, because a window belongs to the thread that made it.
    std::thread([&] {
        // Must come before createPane: once the thread is multi-threaded, OLE's request for a
        // single-threaded apartment fails.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        HWND parent = wintest::makeParent();
        morvwin::Pane* pane = morvwin::createPane(parent, &engine, &sink);
        created = pane != nullptr;
        if (pane) {
            property = GetPropW(pane->windowHandle(), morvwin::dropReadyProperty);
            opened = pane->statusText();
            wintest::send(pane->windowHandle(), WM_LBUTTONDOWN, 650, 630, MK_LBUTTON);
            // A move of 6 pixels is enough to start a drag, so the message comes from the missing
            // OLE support and not from too short a movement.
            wintest::send(pane->windowHandle(), WM_MOUSEMOVE, 656, 630, MK_LBUTTON);
            dragged = pane->statusText();
            morvwin::destroyPane(pane);
        }
        DestroyWindow(parent);
        CoUninitialize();
    }).join();
    // The results were only stored on the thread and are checked after the join, so a failed
    // assertion cannot skip the cleanup there.
    ASSERT_TRUE(created);
    EXPECT_EQ(property, nullptr);
    EXPECT_EQ(opened, "File drops unavailable here. Click Load sample.");
    EXPECT_EQ(dragged, "Drag is unavailable. Use Save WAV.");
}

}  // namespace
