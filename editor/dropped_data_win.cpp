/*
 * Finds a sample path in an OLE data object or in a shell drop's file list. offersDroppablePath
 * only asks which formats exist, while droppedPath fetches the data format by format and returns
 * the first path that passes the drop rules. Both walk the same TriedFormats array: its order is
 * the priority, and the position tells how the bytes are read. Failures end in false or an empty
 * string, and scope guards give back what was fetched or locked.
 */
#include "editor/dropped_data_win.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "editor/drop_path.h"

namespace morvwin::drop {

namespace {

// Bounds the walk, so an enumerator that never reports its end cannot hang the drag.
constexpr ULONG maxListedFormats = 64;

// Runs a clean-up when the scope ends, also when an allocation throws.
template <typename CleanUp>
class AtScopeEnd {
  public:
    explicit AtScopeEnd(CleanUp cleanUp) : cleanUp_(cleanUp) {}
    ~AtScopeEnd() { cleanUp_(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

  private:
    CleanUp cleanUp_;
};

FORMATETC globalMemoryFormat(CLIPFORMAT format) {
    return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

bool isTried(const TriedFormats& formats, CLIPFORMAT format) {
    // A format that could not be registered leaves a 0 in the array, and without the first test an
    // entry of 0 would match it.
    return format != 0 && std::find(formats.begin(), formats.end(), format) != formats.end();
}

bool listsTriedFormat(IEnumFORMATETC* list, const TriedFormats& formats) {
    bool found = false;
    for (ULONG seen = 0; seen < maxListedFormats && !found; ++seen) {
        FORMATETC entry{};
        ULONG fetched = 0;
        const HRESULT answer = list->Next(1, &entry, &fetched);
        // The enumerator allocates the device description and the caller owns it, so it is freed
        // before the loop can break.
        if (fetched == 1 && entry.ptd) CoTaskMemFree(entry.ptd);
        if (answer != S_OK || fetched != 1) break;
        // tymed is a set of bits here: an entry offering a stream and global memory counts as
        // well.
        found = (entry.tymed & TYMED_HGLOBAL) != 0 && isTried(formats, entry.cfFormat);
    }
    return found;
}

// The ANSI code page's conversion; empty when it fails.
std::wstring fromAnsiCodePage(std::string_view narrow) {
    // The first call only measures. The explicit length means no terminator is counted, so three
    // ASCII letters give 3; an empty text gives 0 and ends below.
    const int chars =
        MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    if (chars <= 0) return {};
    std::wstring text(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), text.data(), chars);
    return text;
}

// The text of a global memory block, wide or in the ANSI code page; empty when the block breaks
// the size rules or the text is empty or too long.
std::wstring textOfGlobalMemory(HGLOBAL memory, bool wide) {
    // GlobalSize gives 0 on failure too. The limit applies to the whole block, which may be larger
    // than the text in it.
    const SIZE_T size = GlobalSize(memory);
    if (size == 0 || size > maxTextBlockBytes) return {};
    const void* locked = GlobalLock(memory);
    if (!locked) return {};
    const AtScopeEnd unlock([memory] { GlobalUnlock(memory); });
    // The string is built before the guard unlocks the memory, so it does not refer to the block.
    return textFromBlock({static_cast<const std::uint8_t*>(locked), size}, wide, fromAnsiCodePage);
}

// The path held in one format's medium. `index` is the format's place in TriedFormats.
std::wstring pathOfMedium(HGLOBAL memory, std::size_t index) {
    if (index == 0) return firstUsableDroppedFile(static_cast<HDROP>(memory));
    // Places 1 and 3 are FileNameW and CF_UNICODETEXT; 2 and 4 hold 8-bit text.
    const bool wide = index == 1 || index == 3;
    return pathFromDroppedText(textOfGlobalMemory(memory, wide));
}

}  // namespace

TriedFormats triedFormats(CLIPFORMAT fileNameW, CLIPFORMAT fileName) {
    // pathOfMedium relies on these positions, so a change of order has to be made there as well.
    return {CF_HDROP, fileNameW, fileName, CF_UNICODETEXT, CF_TEXT};
}

bool offersDroppablePath(IDataObject* data, const TriedFormats& formats) {
    if (!data) return false;
    bool notImplemented = false;
    for (CLIPFORMAT format : formats) {
        if (format == 0) continue;
        FORMATETC wanted = globalMemoryFormat(format);
        const HRESULT answer = data->QueryGetData(&wanted);
        // Only S_OK counts as a yes; S_FALSE is a success code too but falls through to the next
        // format.
        if (answer == S_OK) return true;
        notImplemented = notImplemented || answer == E_NOTIMPL;
    }
    IEnumFORMATETC* list = nullptr;
    // An E_NOTIMPL answer counts only when there is no list. If the source supplies one, the list
    // alone decides.
    if (FAILED(data->EnumFormatEtc(DATADIR_GET, &list)) || !list) return notImplemented;
    const AtScopeEnd release([list] { list->Release(); });
    return listsTriedFormat(list, formats);
}

std::wstring droppedPath(IDataObject* data, const TriedFormats& formats) {
    if (!data) return {};
    for (std::size_t index = 0; index < formats.size(); ++index) {
        if (formats[index] == 0) continue;
        FORMATETC wanted = globalMemoryFormat(formats[index]);
        STGMEDIUM medium{};
        if (FAILED(data->GetData(&wanted, &medium))) continue;
        // Set up only after GetData succeeded, as there is nothing to release otherwise. It runs
        // at the end of each round, also on continue and return.
        const AtScopeEnd release([&medium] { ReleaseStgMedium(&medium); });
        // The source fills in the medium itself, so its kind is checked before the handle is used
        // as global memory.
        if (medium.tymed != TYMED_HGLOBAL || !medium.hGlobal) continue;
        std::wstring path = pathOfMedium(medium.hGlobal, index);
        // An unusable path does not end the search: a later format may still give one.
        if (!path.empty()) return path;
    }
    return {};
}

std::wstring firstUsableDroppedFile(HDROP drop) {
    // The index 0xFFFFFFFF asks for the number of files. Of 300 files the first 256 are looked at.
    const UINT count = std::min(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), maxDroppedFiles);
    std::vector<wchar_t> name;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length < 1 || length > maxPathChars) continue;
        // The reported length leaves out the terminating zero, so the buffer needs one unit more:
        // 20 characters take 21.
        name.assign(length + 1, L'\0');
        const UINT read = DragQueryFileW(drop, i, name.data(), length + 1);
        if (read < 1 || read > length) continue;
        const std::wstring path(name.data(), read);
        // Unusable names are passed over, so a file of another type at the front does not hide a
        // sample behind it.
        if (isUsableSamplePath(path)) return path;
    }
    return {};
}

}  // namespace morvwin::drop
