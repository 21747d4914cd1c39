// Save WAV and the drag export under Wine: the save dialog answered through its seam, a failing
// write injected, and real OLE drags from the export onto a test window's drop target.
#include "editor/export_commands_win.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audiofile/atomic_file.h"
#include "audiofile/seams.h"
#include "audiofile/export_name.h"
#include "audiofile/export_wav.h"
#include "editor/drop_target_win.h"
#include "editor/seams_win.h"
#include "file_fixtures_win.h"
#include "ole_fixtures_win.h"

namespace {

namespace fs = std::filesystem;

using fixture::fileBytes;
using fixture::filesIn;
using fixture::lower;

// The user at the save dialog: what the dialog was shown with, and the answer.
struct DialogScript {
    int shown = 0;
    bool confirm = true;
    fs::path answer;
    HWND owner = nullptr;
    std::wstring suggested;
    std::wstring filter;  // with its zero separators
    std::wstring defaultExtension;
    DWORD flags = 0;
    DWORD bufferChars = 0;
};
// Global because the dialog seam is a plain function pointer and can't carry state; SetUp resets
// it for each test.
DialogScript script;

BOOL WINAPI scriptedDialog(OPENFILENAMEW* dialog) {
    ++script.shown;
    script.owner = dialog->hwndOwner;
    // Read before the answer is written, because both use the same buffer.
    script.suggested = dialog->lpstrFile;
    // The filter is a run of zero-terminated strings closed by an extra zero. The loop stops at
    // the first of two zeros in a row, and end + 1 keeps that one in the copy.
    const wchar_t* end = dialog->lpstrFilter;
    while (*end || *(end + 1)) ++end;
    script.filter.assign(dialog->lpstrFilter, end + 1);
    script.defaultExtension = dialog->lpstrDefExt ? dialog->lpstrDefExt : L"";
    script.flags = dialog->Flags;
    script.bufferChars = dialog->nMaxFile;
    // Answers like a cancelled dialog and leaves the suggested name in the buffer.
    if (!script.confirm) return FALSE;
    const std::wstring answer = script.answer.wstring();
    // wstring::copy writes no terminator, so the next line adds it; otherwise the tail of a longer
    // suggestion would stay attached.
    answer.copy(dialog->lpstrFile, answer.size());
    dialog->lpstrFile[answer.size()] = L'\0';
    return TRUE;
}

// The underscore is there because short is a keyword.
enum class WriteFault { none, refused, short_ };
WriteFault writeFault = WriteFault::none;

// A refused write returns false with nothing written. A short one returns true but reports half,
// say 500 of 1000 bytes, so the caller can find it only by comparing the counts.
bool faultyWrite(void*, const std::uint8_t*, std::uint32_t count, std::uint32_t* written) {
    *written = writeFault == WriteFault::short_ ? count / 2 : 0;
    return writeFault == WriteFault::short_;
}

// Makes the drag export stop after writing its file and before OLE's drag loop, so a test needs
// neither a window nor a cursor.
HRESULT WINAPI noShellItem(PCWSTR, IBindCtx*, REFIID, void** item) {
    *item = nullptr;
    return E_FAIL;
}

// One engine with its first loop rendered, then held still: no worker runs during the tests.
tl::Engine& renderedEngine() {
    // Built once and shared by the tests of this process, since a render takes time. What a test
    // changes in it must be put back. If the deadline passes without a loop, the check in SetUp
    // fails.
    static tl::Engine* engine = [] {
        auto* e = new tl::Engine();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            const tl::ViewSnapshot view = tl::viewSnapshot(*e);
            if (view.loop && !view.rendering) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Workers are stopped before the generations are made equal. An export takes a difference
        // between the two as a pending render, so they have to match for the tests to get past
        // that check.
        e->shutdown();
        const std::lock_guard<std::mutex> guard(e->lock);
        e->renderedGeneration = e->requestedGeneration.load();
        return e;
    }();
    return *engine;
}

class ExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ole.ok());
        {
            // Keeps a reference to the loop, taken under the lock. It feeds expectedBytes and lets
            // a test put the loop back after removing it.
            const std::lock_guard<std::mutex> guard(engine.lock);
            loop = engine.currentLoop;
        }
        ASSERT_TRUE(loop) << "the first render finished";
        script = DialogScript{};
        morvwin::saveDialog = scriptedDialog;
        exports = morvwin::exportsFolder();
        ASSERT_FALSE(exports.empty());
        // Everything in the exports folder is deleted here and again in TearDown, so that the file
        // counts see only the exports of the current test.
        fs::remove_all(exports);
        folder = fs::temp_directory_path() / ("morv-export-" + std::to_string(GetTickCount64()));
        fs::create_directories(folder);
    }
    // The seams are process-wide, so a replacement left in place would reach the tests that
    // follow.
    void TearDown() override {
        morvwin::saveDialog = GetSaveFileNameW;
        tl::atomicFileWrite = saved.write;
        morvwin::createShellItem = saved.shellItem;
        fs::remove_all(exports);
        fs::remove_all(folder);
    }

    void injectWriteFault(WriteFault fault) {
        writeFault = fault;
        tl::atomicFileWrite = faultyWrite;
    }

    // The callbacks refer to the fixture, so a change to open counts at the moment the command
    // asks, and the statuses of several commands collect in one list.
    morvwin::ExportEditor editor(HWND window = nullptr) {
        return {engine, window, oleReady, [this] { return open; },
                [this](const std::string& text) { statuses.push_back(text); }};
    }
    // Encodes with the engine's present mix and output, so it must be called before a test puts a
    // changed output back.
    std::vector<std::uint8_t> expectedBytes() const {
        return tl::encodeExportWav(*loop, engine.mix.load(), engine.output.load());
    }
    // Widens character by character, which is right only for ASCII names.
    std::wstring baseName() const {
        const std::string name = tl::exportFileName(loop->settings);
        return {name.begin(), name.end()};
    }

    // Filled when the fixture is constructed, before SetUp or a test replaces anything, so these
    // are the functions to restore.
    struct {
        tl::FileWrite write = tl::atomicFileWrite;
        morvwin::ShellItemCreator shellItem = morvwin::createShellItem;
    } saved;
    ole::OleScope ole;
    tl::Engine& engine = renderedEngine();
    tl::LoopRef loop;
    bool oleReady = true;
    bool open = true;
    std::vector<std::string> statuses;
    fs::path exports;
    fs::path folder;
};

TEST_F(ExportTest, WaitForTheWaveformWithoutADialog) {
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas can't capture and work on the engine they are
        // given. The first one puts the requested generation one ahead of the rendered one, which
        // reads as a render still to come.
        void (*spoil)(tl::Engine&);
    } cases[] = {
        {"a render pending", [](tl::Engine& e) { e.requestedGeneration.fetch_add(1); }},
        {"the last render failed", [](tl::Engine& e) { e.renderFailed = true; }},
        {"no loop yet", [](tl::Engine& e) { e.currentLoop = nullptr; }},
    };
    for (const auto& c : cases) {
        {
            const std::lock_guard<std::mutex> guard(engine.lock);
            c.spoil(engine);
        }
        statuses.clear();
        morvwin::saveWav(editor());
        morvwin::dragExport(editor());
        // One text from each command, and neither gets as far as the dialog or a file.
        EXPECT_EQ(statuses, (std::vector<std::string>(2, "Wait for the waveform before exporting.")))
            << c.name;
        EXPECT_EQ(script.shown, 0) << c.name;
        EXPECT_TRUE(filesIn(exports).empty()) << c.name;
        // Undoes all three kinds of damage whichever row ran, because the engine is shared with
        // the next row and the other tests.
        const std::lock_guard<std::mutex> guard(engine.lock);
        engine.renderedGeneration = engine.requestedGeneration.load();
        engine.renderFailed = false;
        engine.currentLoop = loop;
    }
}

TEST_F(ExportTest, SaveWavShowsTheDialogAndWritesTheLoop) {
    script.answer = folder / "mine.wav";
    // A made-up handle is enough, since the scripted dialog only records it.
    const HWND owner = reinterpret_cast<HWND>(0x1234);
    morvwin::saveWav(editor(owner));
    EXPECT_EQ(statuses, std::vector<std::string>{"WAV saved."});
    ASSERT_EQ(script.shown, 1);
    EXPECT_EQ(script.owner, owner);
    EXPECT_EQ(script.suggested, baseName() + L".wav");
    // Captured up to the first of the two closing zeros.
    EXPECT_EQ(script.filter, std::wstring(L"Wave audio (24-bit stereo)\0*.wav\0", 33));
    EXPECT_EQ(script.defaultExtension, L"wav");
    // The overwrite prompt leaves the question about an existing file to the real dialog, so
    // saveWav replaces it without asking, as checked below.
    EXPECT_EQ(script.flags, DWORD{OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT});
    // Room for 32767 characters and the closing zero.
    EXPECT_EQ(script.bufferChars, 32768u);
    EXPECT_EQ(fileBytes(script.answer), expectedBytes())
        << "the file is the encoder's bytes of the same loop";

    // The stream is a temporary that closes at the end of the statement, so the file isn't held
    // open when saveWav replaces it.
    std::ofstream(script.answer, std::ios::binary) << "an older file";
    statuses.clear();
    morvwin::saveWav(editor());
    EXPECT_EQ(statuses, std::vector<std::string>{"WAV saved."});
    EXPECT_EQ(fileBytes(script.answer), expectedBytes()) << "an existing file is replaced";
    // A count of one also shows that no temporary file stayed beside the result.
    EXPECT_EQ(filesIn(folder).size(), 1u);
}

TEST_F(ExportTest, SaveWavSaysWhenTheFileIsSilent) {
    // The text depends on Output being zero, not merely small: 1e-6 still gets the plain message.
    const struct {
        double output;
        const char* status;
    } cases[] = {
        {0.0, "WAV saved. It is silent because Output is muted."},
        {1e-6, "WAV saved."},
        {0.78, "WAV saved."},
    };
    // Remembered because the engine is shared, and stored back after the loop.
    const double before = engine.output.load();
    for (const auto& c : cases) {
        engine.output.store(c.output);
        script.answer = folder / "mine.wav";
        statuses.clear();
        morvwin::saveWav(editor());
        EXPECT_EQ(statuses, std::vector<std::string>{c.status}) << c.output;
        EXPECT_EQ(fileBytes(script.answer), expectedBytes()) << "still written, at Output " << c.output;
    }
    engine.output.store(before);
}

TEST_F(ExportTest, SaveWavStopsSilentlyWhenCancelledOrClosed) {
    script.answer = folder / "mine.wav";
    script.confirm = false;
    morvwin::saveWav(editor());
    script.confirm = true;
    // The dialog is still shown, which the count of 2 confirms, so the check for a closed editor
    // comes after it and before the write.
    open = false;  // the editor closed while the dialog was up
    morvwin::saveWav(editor());
    EXPECT_EQ(script.shown, 2);
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(filesIn(folder).empty());
}

TEST_F(ExportTest, FailedWritesLeaveNoTemporaryFile) {
    // The short write claims success, so this also proves that the byte counts are compared. In
    // both cases the older file must survive, which means that it is replaced only after the new
    // content has been written in full.
    for (const WriteFault fault : {WriteFault::refused, WriteFault::short_}) {
        script.answer = folder / "kept.wav";
        std::ofstream(script.answer, std::ios::binary) << "an older file";
        injectWriteFault(fault);
        statuses.clear();
        morvwin::saveWav(editor());
        // The drag export fails at its own write, before any drag begins, and so needs no window
        // here.
        morvwin::dragExport(editor());
        EXPECT_EQ(statuses, (std::vector<std::string>{"Could not write the file. Try a different folder.",
                                                      "Could not write to Music. Use Save WAV."}));
        EXPECT_EQ(filesIn(folder), std::vector<fs::path>{script.answer}) << "no temporary file is left";
        const std::vector<std::uint8_t> older = fileBytes(script.answer);
        EXPECT_EQ(std::string(older.begin(), older.end()), "an older file");
        EXPECT_TRUE(filesIn(exports).empty()) << "no temporary file is left in the exports folder";
    }
}

TEST_F(ExportTest, DragUnavailableWithoutOle) {
    // This is checked before anything is written, so the folder stays empty.
    oleReady = false;
    morvwin::dragExport(editor());
    EXPECT_EQ(statuses, std::vector<std::string>{"Drag is unavailable. Use Save WAV."});
    EXPECT_TRUE(filesIn(exports).empty());
}

TEST_F(ExportTest, TwoDragExportsMillisecondsApart) {
    // Without a drag loop between them the two exports follow each other closely, which is when
    // names built from a clock could collide.
    morvwin::createShellItem = noShellItem;
    morvwin::dragExport(editor());
    morvwin::dragExport(editor());
    EXPECT_EQ(statuses,
              (std::vector<std::string>(2, "The WAV is in Music. Use Save WAV to choose another folder.")));
    std::vector<fs::path> files = filesIn(exports);
    ASSERT_EQ(files.size(), 2u);
    std::sort(files.begin(), files.end());
    std::vector<std::wstring> ticks;
    for (const fs::path& file : files) {
        const std::wstring name = file.filename().wstring();
        const std::wstring prefix = baseName() + L"-";
        ASSERT_EQ(name.substr(0, prefix.size()), prefix);
        ASSERT_EQ(name.substr(name.size() - 4), L".wav");
        // What lies between the prefix and the extension. With a prefix of 11 characters and a
        // name of 21, this takes 21 - 11 - 4 = 6 characters from position 11.
        const std::wstring tick = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        EXPECT_FALSE(tick.empty());
        EXPECT_EQ(tick.find_first_not_of(L"0123456789"), std::wstring::npos) << "a decimal tick";
        ticks.push_back(tick);
        EXPECT_EQ(fileBytes(file), expectedBytes());
    }
    EXPECT_NE(ticks[0], ticks[1]);
    // Two calls in a row may fall within one step of the system clock, yet the second must still
    // be greater, or the later export would take the earlier one's name.
    const std::uint64_t first = morvwin::exportTick();
    EXPECT_GT(morvwin::exportTick(), first) << "every tick is a new one";
}

// The drag export dragging onto a window of this test, with OLE's own modal drag loop.
class DragExportTest : public ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        ASSERT_TRUE(morvwin::drop::registerDropTarget(support, receiver, window.child()));
    }
    // The target is revoked before the base class cleans up, while the window and OLE are still
    // there.
    void TearDown() override {
        morvwin::drop::detachDropTarget(support);
        ExportTest::TearDown();
    }
    // Gives an empty path unless there is exactly one file, so a caller's check for a non-empty
    // path also rules out extra files.
    fs::path exportedFile() {
        const std::vector<fs::path> files = filesIn(exports);
        return files.size() == 1 ? files.front() : fs::path{};
    }

    // Covers 200 to 520 across and 200 to 400 down, so the cursor position 360, 300 used below is
    // its centre. Move one and the other has to follow.
    ole::TestWindow window{200, 200, 320, 200};
    ole::TestReceiver receiver;
    morvwin::drop::DropSupport support;
};

TEST_F(DragExportTest, DropOnARegisteredWindow) {
    // OLE looks for the target under the real cursor. No button is held, so the drag loop ends in
    // a drop at once and needs no user.
    ASSERT_TRUE(SetCursorPos(360, 300));
    morvwin::dragExport(editor(window.frame()));
    EXPECT_EQ(statuses, std::vector<std::string>{"Exported a WAV to the Music folder."});
    const fs::path file = exportedFile();
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(receiver.files.size(), 1u);
    // Compared in lower case because Windows paths may come back with different case.
    EXPECT_EQ(lower(receiver.files.front()), lower(file.wstring()))
        << "the target received the exported file";
    EXPECT_EQ(receiver.highlights, (std::vector<bool>{true, false}));
    EXPECT_EQ(fileBytes(file), expectedBytes());
}

TEST_F(DragExportTest, MutedDragsSayTheFileIsSilent) {
    // The receiver's result travels back as the drop effect: a load gives copy and the text for an
    // export, a refusal gives none and the text for a saved file. Both say that the file is
    // silent.
    const struct {
        bool loads;
        const char* status;
    } cases[] = {{true, "Exported a silent WAV: Output is muted."},
                 {false, "Silent WAV saved in Music: Output is muted."}};
    const double before = engine.output.load();
    engine.output.store(0.0);
    for (const auto& c : cases) {
        // Emptied for each row, since exportedFile accepts only a single file.
        fs::remove_all(exports);
        receiver.loads = c.loads;
        statuses.clear();
        ASSERT_TRUE(SetCursorPos(360, 300));
        morvwin::dragExport(editor(window.frame()));
        EXPECT_EQ(statuses, std::vector<std::string>{c.status});
        const fs::path file = exportedFile();
        EXPECT_FALSE(file.empty()) << c.status;
        // Output is still 0 here, so the expected bytes are the muted ones.
        EXPECT_EQ(fileBytes(file), expectedBytes()) << c.status;
        ole::TestWindow::pump();
    }
    engine.output.store(before);
}

TEST_F(DragExportTest, RefusedOrCancelledDragsKeepTheFile) {
    // Both rows end without an effect and get the same text. They differ in the receiver, which
    // sees no file after Escape but one file when it refuses the load.
    const struct {
        const char* name;
        bool escape;
        bool loads;
    } cases[] = {{"cancelled with Escape", true, true}, {"refused by the target", false, false}};
    for (const auto& c : cases) {
        fs::remove_all(exports);
        receiver.files.clear();
        receiver.loads = c.loads;
        statuses.clear();
        ASSERT_TRUE(SetCursorPos(360, 300));
        // Posted beforehand because dragExport doesn't return until the drag is over; the key
        // waits in the thread's queue for the drag loop to read it.
        if (c.escape) PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
        morvwin::dragExport(editor(window.frame()));
        EXPECT_EQ(statuses, std::vector<std::string>{"WAV saved in Music. You can also use Save WAV."})
            << c.name;
        const fs::path file = exportedFile();
        ASSERT_FALSE(file.empty()) << c.name;
        EXPECT_EQ(fileBytes(file), expectedBytes()) << c.name;
        EXPECT_EQ(receiver.files.size(), c.escape ? 0u : 1u) << c.name;
        // Empties the queue between rows, so that a leftover Escape can't cancel the next drag.
        ole::TestWindow::pump();
    }
}

}  // namespace
