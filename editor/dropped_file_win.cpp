/*
 * Reads a path out of a shell drop handle that each reader finishes itself, and passes a path to
 * the editor's loader, turning a thrown failure into a status message.
 */
#include "editor/dropped_file_win.h"

#include <vector>

#include "editor/drop_path.h"
#include "editor/dropped_data_win.h"

namespace morvwin {

namespace {

// Finishes a shell drop on every way out, also when reading it throws.
class FinishedDrop {
  public:
    // Takes over the handle, so the caller must not finish or read it afterwards.
    explicit FinishedDrop(HDROP drop) : drop_(drop) {}
    ~FinishedDrop() { DragFinish(drop_); }
    FinishedDrop(const FinishedDrop&) = delete;
    FinishedDrop& operator=(const FinishedDrop&) = delete;

  private:
    HDROP drop_;
};

}  // namespace

bool loadDroppedFile(const std::wstring& path, const DropLoad& editor) {
    if (!editor.isOpen()) return false;
    try {
        if (!path.empty()) return editor.loadSampleFile(path);
        editor.setStatus("Drop a local WAV or AIFF file, or click Load sample.");
    } catch (...) {
        editor.setStatus("Could not load that sample. Try a smaller WAV.");
    }
    return false;
}

std::wstring shellDroppedFile(HDROP drop) {
    const FinishedDrop finished(drop);
    return drop::firstUsableDroppedFile(drop);
}

std::wstring standaloneDroppedFile(HDROP drop) {
    const FinishedDrop finished(drop);
    // One character beyond the limit leaves room for the terminator, which the returned count
    // leaves out.
    std::vector<wchar_t> name(drop::maxPathChars + 1, L'\0');
    const UINT read = DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size()));
    // A count of 0 means the query gave no name.
    if (read < 1 || read > drop::maxPathChars) return {};
    return std::wstring(name.data(), read);
}

}  // namespace morvwin
