/*
 * Exports the finished loop as a WAV, either to a path picked in a dialog or to a Music subfolder
 * and on into an OLE drag. Both commands begin with the same step, which picks the loop and levels
 * or posts a message and refuses, and both encode and write through one helper. The loop picked at
 * the start is the one written, even if the engine moves on to another while the dialog is open.
 */
#include "editor/export_commands_win.h"

#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "audiofile/atomic_file.h"
#include "audiofile/export_name.h"
#include "audiofile/export_wav.h"
#include "editor/file_drag_win.h"
#include "editor/wide_text_win.h"

namespace morvwin {

SaveDialog saveDialog = GetSaveFileNameW;
ShellItemCreator createShellItem = SHCreateItemFromParsingName;

namespace {

constexpr std::size_t saveNameChars = 32768;

// What both commands work from, taken under the engine lock.
struct ExportStart {
    // Its settings and audio are read after the lock is released, through this reference.
    tl::LoopRef loop;
    std::wstring baseName;
    double mix = 1.0;
    double output = 1.0;
    // Output at its lowest: the file holds silence, and the message says why.
    bool muted() const { return !(output > 0.0); }
};

// The loop to export, or nothing (with the message posted) while there is no finished one.
bool startExport(const ExportEditor& editor, ExportStart& start) {
    bool pending = false;
    bool failed = false;
    {
        const std::lock_guard<std::mutex> guard(editor.engine.lock);
        start.loop = editor.engine.currentLoop;
        // With generation 5 requested and 4 rendered, the loop at hand is out of date, so it is
        // not exported.
        pending = editor.engine.requestedGeneration.load() != editor.engine.renderedGeneration;
        failed = editor.engine.renderFailed;
    }
    if (!start.loop || pending || failed) {
        editor.setStatus("Wait for the waveform before exporting.");
        return false;
    }
    start.baseName = wideFromUtf8(tl::exportFileName(start.loop->settings));
    start.mix = editor.engine.mix.load();
    start.output = editor.engine.output.load();
    return true;
}

bool writeExport(const ExportStart& start, const std::wstring& path, bool replace) {
    const std::vector<std::uint8_t> bytes = tl::encodeExportWav(*start.loop, start.mix, start.output);
    return tl::writeFileAtomically(path, bytes, replace);
}

// The shell's data object for the file, or null.
IDataObject* fileDataObject(const std::wstring& path) {
    IShellItem* item = nullptr;
    if (FAILED(createShellItem(path.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item))) ||
        !item)
        return nullptr;
    IDataObject* data = nullptr;
    if (FAILED(
            item->BindToHandler(nullptr, BHID_DataObject, IID_IDataObject, reinterpret_cast<void**>(&data))))
        data = nullptr;
    item->Release();
    // When this is not null, the caller owns one reference and must release it.
    return data;
}

// True when the drag ended in a drop that took the copy.
bool dragFile(IDataObject* data) {
    FileDrag* source = FileDrag::create();
    if (!source) return false;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(data, source, DROPEFFECT_COPY, &effect);
    source->Release();
    // A drop on a target that refused the copy ends with no copy effect and counts as not dropped.
    return result == DRAGDROP_S_DROP && (effect & DROPEFFECT_COPY) != 0;
}

}  // namespace

void saveWav(const ExportEditor& editor) {
    ExportStart start;
    if (!startExport(editor, start)) return;
    std::vector<wchar_t> name(saveNameChars, L'\0');
    const std::wstring suggested = start.baseName + L".wav";
    // The copy adds no terminator; stopping one short keeps the buffer's last zero in place.
    suggested.copy(name.data(), std::min(suggested.size(), saveNameChars - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = editor.window;
    dialog.lpstrFilter = L"Wave audio (24-bit stereo)\0*.wav\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrDefExt = L"wav";
    // The overwrite prompt gets the user's consent here, which is why the write below may replace;
    // OFN_NOCHANGEDIR keeps the process's working directory as it was.
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
    if (!saveDialog(&dialog)) return;
    // The dialog runs its own message loop, so the editor can close before it returns.
    if (!editor.isOpen()) return;
    const std::wstring path(name.data());
    if (writeExport(start, path, true))
        editor.setStatus(start.muted() ? "WAV saved. It is silent because Output is muted." : "WAV saved.");
    else
        editor.setStatus("Could not write the file. Try a different folder.");
}

void dragExport(const ExportEditor& editor) {
    ExportStart start;
    if (!startExport(editor, start)) return;
    const std::wstring folder = editor.oleReady ? exportsFolder() : std::wstring{};
    if (folder.empty()) {
        editor.setStatus("Drag is unavailable. Use Save WAV.");
        return;
    }
    const std::wstring path =
        folder + L"\\" + start.baseName + L"-" + std::to_wstring(exportTick()) + L".wav";
    if (!writeExport(start, path, false)) {
        editor.setStatus("Could not write to Music. Use Save WAV.");
        return;
    }
    // From here the file stays on disk whatever the drag does, so the later messages point to it.
    IDataObject* data = fileDataObject(path);
    if (!data) {
        editor.setStatus("The WAV is in Music. Use Save WAV to choose another folder.");
        return;
    }
    const bool dropped = dragFile(data);
    data->Release();
    if (start.muted())
        editor.setStatus(dropped ? "Exported a silent WAV: Output is muted."
                                 : "Silent WAV saved in Music: Output is muted.");
    else if (dropped)
        editor.setStatus("Exported a WAV to the Music folder.");
    else
        editor.setStatus("WAV saved in Music. You can also use Save WAV.");
}

std::wstring exportsFolder() {
    PWSTR music = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Music, KF_FLAG_CREATE, nullptr, &music)) || !music) {
        CoTaskMemFree(music);
        return {};
    }
    std::wstring folder = music;
    CoTaskMemFree(music);
    folder += L"\\MORV TESK 1.0 Exports";
    // The result is ignored because an existing folder also makes this fail; a folder that is
    // really missing shows up when the file is written.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::uint64_t exportTick() {
    static std::atomic<std::uint64_t> last{0};
    const std::uint64_t now = GetTickCount64();
    std::uint64_t previous = last.load();
    std::uint64_t tick = 0;
    do {
        // With a last answer of 1000, a count of 1000 gives 1001 and a count of 1500 gives 1500.
        // When another thread stores first, the exchange reloads the previous answer and the tick
        // is worked out again.
        tick = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, tick));
    return tick;
}

}  // namespace morvwin
