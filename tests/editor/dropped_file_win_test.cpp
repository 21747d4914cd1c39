// The dropped-file routes: loadDroppedFile, the classic shell drop and the Standalone's drop.
#include "editor/dropped_file_win.h"

#include <gtest/gtest.h>

#include <new>

#include "ole_fixtures_win.h"

namespace {

// An editor that records what a drop asks of it.
struct RecordingEditor {
    bool open = true;
    bool loads = true;
    bool throws = false;
    std::vector<std::wstring> loaded;
    std::vector<std::string> statuses;

    // The three callbacks hold a pointer to this editor, so it has to outlive the returned value.
    // They read open, loads and throws when called, not when made.
    morvwin::DropLoad load() {
        return {[this] { return open; },
                [this](const std::wstring& path) {
                    // Recorded before the throw, so a load that runs out of memory still shows up
                    // as attempted.
                    loaded.push_back(path);
                    if (throws) throw std::bad_alloc();
                    return loads;
                },
                [this](const std::string& text) { statuses.push_back(text); }};
    }
};

// GlobalSize answers 0 for a handle that is no longer valid, which serves as the sign that the
// drop was freed.
bool finished(HDROP drop) {
    return GlobalSize(drop) == 0;
}

// Checks the probe itself: finished must say no before DragFinish and yes after it, or the later
// tests would prove nothing.
TEST(DroppedFile, FinishedDropsAreFreed) {
    const HDROP drop = ole::shellDrop({L"C:\\s\\a.wav"});
    EXPECT_FALSE(finished(drop));
    DragFinish(drop);
    EXPECT_TRUE(finished(drop));
}

TEST(DroppedFile, LoadDroppedFileOutcomes) {
    // A closing editor is noticed first, so neither a load nor a status follows, even for an empty
    // path. A load that returns false adds no status here, while bad_alloc is caught and turned
    // into one.
    const struct {
        const char* name;
        std::wstring path;
        bool open, loads, throws;
        bool result;
        std::vector<std::wstring> loaded;
        std::vector<std::string> statuses;
    } cases[] = {
        {"loaded", L"C:\\s\\a.wav", true, true, false, true, {L"C:\\s\\a.wav"}, {}},
        {"not loaded", L"C:\\s\\a.wav", true, false, false, false, {L"C:\\s\\a.wav"}, {}},
        {"empty path",
         L"",
         true,
         true,
         false,
         false,
         {},
         {"Drop a local WAV or AIFF file, or click Load sample."}},
        {"memory short",
         L"C:\\s\\a.wav",
         true,
         true,
         true,
         false,
         {L"C:\\s\\a.wav"},
         {"Could not load that sample. Try a smaller WAV."}},
        {"closing", L"C:\\s\\a.wav", false, true, false, false, {}, {}},
        {"closing, empty path", L"", false, true, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        RecordingEditor editor;
        editor.open = c.open;
        editor.loads = c.loads;
        editor.throws = c.throws;
        EXPECT_EQ(morvwin::loadDroppedFile(c.path, editor.load()), c.result) << c.name;
        EXPECT_EQ(editor.loaded, c.loaded) << c.name;
        EXPECT_EQ(editor.statuses, c.statuses) << c.name;
    }
}

TEST(DroppedFile, ShellDropTakesTheFirstUsableFile) {
    // The extension matches in either case, and the path is passed on with its forward slashes.
    // Other types, network paths and relative paths are passed over.
    const struct {
        const char* name;
        std::vector<std::wstring> files;
        std::vector<std::wstring> loaded;
        std::vector<std::string> statuses;
    } cases[] = {
        {"second of three", {L"C:\\s\\notes.txt", L"C:\\s\\b.wav", L"C:\\s\\c.wav"}, {L"C:\\s\\b.wav"}, {}},
        {"kept as dropped", {L"C:/s/b.WAV"}, {L"C:/s/b.WAV"}, {}},
        {"none usable",
         {L"C:\\s\\a.flac", L"\\\\host\\s\\a.wav", L"s\\a.wav"},
         {},
         {"Drop a local WAV or AIFF file, or click Load sample."}},
        {"no files", {}, {}, {"Drop a local WAV or AIFF file, or click Load sample."}},
    };
    for (const auto& c : cases) {
        RecordingEditor editor;
        const HDROP drop = ole::shellDrop(c.files);
        // The path is taken out and the handle freed before the load starts, since the argument is
        // evaluated first; drop is dead after this line.
        morvwin::loadDroppedFile(morvwin::shellDroppedFile(drop), editor.load());
        EXPECT_EQ(editor.loaded, c.loaded) << c.name;
        EXPECT_EQ(editor.statuses, c.statuses) << c.name;
        EXPECT_TRUE(finished(drop)) << c.name;
    }
    // With 256 files to skip, the WAV is the 257th and is not reached. Erasing one below makes it
    // the 256th, the last that is looked at.
    std::vector<std::wstring> many(256, L"C:\\s\\skip.txt");
    many.push_back(L"C:\\s\\late.wav");
    EXPECT_EQ(morvwin::shellDroppedFile(ole::shellDrop(many)), L"")
        << "only the first 256 files are looked at";
    many.erase(many.begin());
    EXPECT_EQ(morvwin::shellDroppedFile(ole::shellDrop(many)), L"C:\\s\\late.wav");
}

TEST(DroppedFile, StandaloneTakesTheFirstFileUnchecked) {
    // No type or location check applies here, so a text file and a network path come through. The
    // row of 32767 characters shows that long names aren't cut, and a drop without files gives an
    // empty path but is still freed.
    const struct {
        std::vector<std::wstring> files;
        std::wstring path;
    } cases[] = {
        {{L"C:\\s\\notes.txt", L"C:\\s\\b.wav"}, L"C:\\s\\notes.txt"},
        {{L"\\\\host\\s\\a.wav"}, L"\\\\host\\s\\a.wav"},
        {{std::wstring(32767, L'a')}, std::wstring(32767, L'a')},
        {{}, L""},
    };
    for (const auto& c : cases) {
        const HDROP drop = ole::shellDrop(c.files);
        EXPECT_EQ(morvwin::standaloneDroppedFile(drop), c.path);
        EXPECT_TRUE(finished(drop));
    }
}

}  // namespace
