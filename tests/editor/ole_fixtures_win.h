// Data objects, shell drops, windows and receivers written for the drag-and-drop tests.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/drop_receiver_win.h"

namespace ole {

// Watches the task allocator for the blocks freed while it is registered.
class FreeSpy final : public IMallocSpy {
  public:
    // COM accepts one spy at a time, so registering can fail. A test should check registered()
    // first, since wasFreed() answers false for everything when the spy is not in place.
    FreeSpy() { registered_ = SUCCEEDED(CoRegisterMallocSpy(this)); }
    ~FreeSpy() {
        // Revoking without having registered would remove a spy that belongs to someone else.
        if (registered_) CoRevokeMallocSpy();
    }
    FreeSpy(const FreeSpy&) = delete;
    FreeSpy& operator=(const FreeSpy&) = delete;
    bool registered() const { return registered_; }
    // Compares addresses only, over everything freed since registration. A block freed and later
    // handed out again at the same address still counts as freed.
    bool wasFreed(void* block) const {
        for (void* p : freed)
            if (p == block) return true;
        return false;
    }
    // Grows on the C++ heap, not through the task allocator, so adding to it inside PreFree does
    // not call the spy again.
    std::vector<void*> freed;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = iid == IID_IUnknown || iid == IID_IMallocSpy ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // Fixed counts, because the C++ scope that declares the spy decides how long it lives.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The allocator goes on with whatever these hooks return, so sizes and blocks must pass
    // through unchanged.
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
    void* STDMETHODCALLTYPE PostAlloc(void* block) override { return block; }
    void* STDMETHODCALLTYPE PreFree(void* block, BOOL) override {
        freed.push_back(block);
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    // The block to resize goes back through out and the size through the return value. A resize is
    // not logged as a free, even when it moves the block.
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T size, void** out, BOOL) override {
        *out = block;
        return size;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL) override { return block; }
    void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

  private:
    bool registered_ = false;
};

// Windows gives the same id for the same name throughout a session, so the tests and the code
// under test agree on it without sharing a constant. Registered ids are at most 0xFFFF and fit a
// CLIPFORMAT.
inline CLIPFORMAT registered(const wchar_t* name) {
    return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name));
}
inline CLIPFORMAT fileNameW() {
    return registered(L"FileNameW");
}
inline CLIPFORMAT fileName() {
    return registered(L"FileName");
}

// UTF-16 with the low byte first and a two-byte terminator: "ab" becomes 61 00 62 00 00 00.
inline std::vector<std::uint8_t> wideBytes(const std::wstring& text) {
    std::vector<std::uint8_t> bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.resize(bytes.size() + 2, 0);
    return bytes;
}

// Copies the chars as they are and adds one zero byte, with no code page conversion. Text outside
// ASCII must already be in the code page the reader expects.
inline std::vector<std::uint8_t> narrowBytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (char c : text) bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
    return bytes;
}

// The bytes of a wide DROPFILES block listing the files.
inline std::vector<std::uint8_t> dropFilesBytes(const std::vector<std::wstring>& files) {
    std::vector<std::uint8_t> bytes(sizeof(DROPFILES), 0);
    DROPFILES header{};
    // pFiles is the offset from the start of the block to the first name, so the list starts right
    // behind the header.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(bytes.data(), &header, sizeof header);
    // Each name brings its own terminator from wideBytes, and the empty name added after the loop
    // ends the list. One file "C:\a" takes 20 header bytes, 10 for the name and 2 for the end, 32
    // in all.
    for (const std::wstring& file : files) {
        const std::vector<std::uint8_t> name = wideBytes(file);
        bytes.insert(bytes.end(), name.begin(), name.end());
    }
    bytes.resize(bytes.size() + sizeof(wchar_t), 0);
    return bytes;
}

// The caller owns the handle. A movable block has to be locked to get at its bytes; one of size
// zero has nothing to lock, so an empty input skips the copy. Null means the allocation failed.
inline HGLOBAL globalCopy(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory) return nullptr;
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
        GlobalUnlock(memory);
    }
    return memory;
}

// An HDROP is the handle of a global DROPFILES block, so DragQueryFileW can read this one. Whoever
// receives it ends its life with DragFinish or GlobalFree.
inline HDROP shellDrop(const std::vector<std::wstring>& files) {
    return static_cast<HDROP>(globalCopy(dropFilesBytes(files)));
}

// Counts the releases of the media a data object handed out.
class ReleaseCounter final : public IUnknown {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = iid == IID_IUnknown ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    // ReleaseStgMedium calls this for a medium whose pUnkForRelease points here. It is a tally
    // that only rises, not a reference count, and nothing is deleted at any value.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(++released); }
    int released = 0;
};

// A format list of given entries; each entry carries a target-device block, as the shell's do.
class FormatList final : public IEnumFORMATETC {
  public:
    // The pointers lead to the counters of the TestData that hands the list out, which must
    // outlive the list. The alive count goes up here and down in the destructor, so a list that
    // was never released shows as a count above zero.
    FormatList(std::vector<FORMATETC> entries, int* fetched, std::vector<void*>* devices, int* alive)
        : entries_(std::move(entries)), fetched_(fetched), devices_(devices), alive_(alive) {
        ++*alive_;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IEnumFORMATETC) {
            AddRef();
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The count starts at 1 for whoever receives the list from EnumFormatEtc. The destructor is
    // private, so a list can only live on the heap and end here.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    // Hands out up to count entries and returns S_FALSE when it runs short. With three entries,
    // Next(2) gives two and S_OK, and a second Next(2) gives one and S_FALSE.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
        ULONG given = 0;
        while (given < count && next_ < entries_.size()) {
            out[given] = entries_[next_++];
            // The caller owns this block and must free it with CoTaskMemFree. Its address is kept
            // in devices_, so a test can ask FreeSpy::wasFreed about it afterwards.
            out[given].ptd = static_cast<DVTARGETDEVICE*>(CoTaskMemAlloc(sizeof(DVTARGETDEVICE)));
            std::memset(out[given].ptd, 0, sizeof(DVTARGETDEVICE));
            out[given].ptd->tdSize = sizeof(DVTARGETDEVICE);
            devices_->push_back(out[given].ptd);
            ++given;
            ++*fetched_;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        // May move past the end: skipping 5 of 3 entries returns S_FALSE, and Next then finds
        // nothing because it compares with less-than.
        next_ += count;
        return next_ <= entries_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

  private:
    ~FormatList() { --*alive_; }
    std::vector<FORMATETC> entries_;
    std::size_t next_ = 0;
    int* fetched_;
    std::vector<void*>* devices_;
    int* alive_;
    ULONG references_ = 1;
};

// A data object holding chosen formats in global memory, with chosen QueryGetData answers and an
// optional format list. It logs what it was asked.
class TestData final : public IDataObject {
  public:
    // Sets what QueryGetData says: the truth, DV_E_FORMATETC for everything, or E_NOTIMPL. GetData
    // does not look at it, so an object that refuses every query still delivers its entries when
    // asked for them.
    enum class Answers { honest, refuseAll, notImplemented };

    struct Entry {
        CLIPFORMAT format;
        std::vector<std::uint8_t> bytes;
    };

    std::vector<Entry> entries;
    Answers answers = Answers::honest;
    // While false, EnumFormatEtc answers E_NOTIMPL. The list is separate from entries, so it can
    // name formats the object does not hold, or leave out some that it does.
    bool hasList = false;
    std::vector<FORMATETC> listed;  // the format list, when hasList

    std::vector<FORMATETC> queried;  // every QueryGetData request, in order
    std::vector<CLIPFORMAT> got;     // every GetData request, in order
    // Counts only the GetData calls that succeeded. When every medium has been given back,
    // mediaReleases.released equals it.
    int gotMedia = 0;
    int listFetched = 0;
    int listsHanded = 0;
    int listsAlive = 0;
    std::vector<void*> listedDevices;  // the target-device blocks the list handed out
    ReleaseCounter mediaReleases;

    TestData() = default;
    TestData(CLIPFORMAT format, std::vector<std::uint8_t> bytes) {
        entries.push_back({format, std::move(bytes)});
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *out = static_cast<IDataObject*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // The request is logged before it is judged, so refused formats appear in got too. Only the
    // format and the HGLOBAL bit of tymed decide; aspect and index are ignored.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        got.push_back(format->cfFormat);
        const Entry* entry = find(format->cfFormat);
        if (!entry || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = globalCopy(entry->bytes);
        // With a release object set, ReleaseStgMedium calls that object and does not free the
        // handle. That makes the release countable and leaves the freeing to the destructor.
        medium->pUnkForRelease = &mediaReleases;
        handedOut_.push_back(medium->hGlobal);
        ++gotMedia;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        queried.push_back(*format);
        if (answers == Answers::notImplemented) return E_NOTIMPL;
        if (answers == Answers::refuseAll) return DV_E_FORMATETC;
        return find(format->cfFormat) && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        // The interface wants ptd null even from an object that does not implement the call, so
        // that the caller has no stray pointer to free.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    // The out pointer is cleared before any refusal. On success the caller receives the list's
    // first reference and must release it.
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        *out = nullptr;
        if (!hasList || direction != DATADIR_GET) return E_NOTIMPL;
        ++listsHanded;
        *out = new FormatList(listed, &listFetched, &listedDevices, &listsAlive);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    ~TestData() {
        // ReleaseStgMedium leaves memory with a release object to that object.
        for (HGLOBAL memory : handedOut_) GlobalFree(memory);
    }
    TestData(const TestData&) = delete;
    TestData& operator=(const TestData&) = delete;

  private:
    // When two entries have the same format, the earlier one wins.
    const Entry* find(CLIPFORMAT format) const {
        for (const Entry& e : entries)
            if (e.format == format) return &e;
        return nullptr;
    }
    std::vector<HGLOBAL> handedOut_;
};

// Records what the target tells it and answers drops as told.
class TestReceiver final : public morvwin::drop::Receiver {
  public:
    std::vector<bool> highlights;
    std::vector<std::wstring> files;
    bool loads = true;
    // Called after the value is recorded, so the callback already finds it in highlights. A test
    // can use it to act while the target is still in the middle of its own call.
    std::function<void(bool)> onHighlight;  // runs inside showDragHighlight

    void showDragHighlight(bool shown) override {
        highlights.push_back(shown);
        if (onHighlight) onHighlight(shown);
    }
    bool receiveDroppedFile(const std::wstring& path) override {
        files.push_back(path);
        return loads;
    }
};

// A visible top-level window at a fixed screen place with a notifying static child filling it,
// the kind of window the editor registers its target on.
class TestWindow {
  public:
    // WS_POPUP gives a frame without borders, so the child covers all of it, and WS_EX_TOPMOST
    // keeps other ordinary windows from lying over the point a drag is aimed at. Without SS_NOTIFY
    // a static control reports itself as transparent to hit tests, and the window found under the
    // mouse would not be the child.
    TestWindow(int x, int y, int width, int height) {
        frame_ = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"drop test", WS_POPUP | WS_VISIBLE, x, y, width,
                                 height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        child_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, width, height,
                                 frame_, nullptr, GetModuleHandleW(nullptr), nullptr);
        pump();
    }
    // Destroying the frame destroys the child with it. The last pump handles messages still
    // waiting in the thread's queue.
    ~TestWindow() {
        if (frame_) DestroyWindow(frame_);
        pump();
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND child() const { return child_; }
    HWND frame() const { return frame_; }

    // Handles what is queued for the calling thread and returns as soon as the queue is empty, so
    // it never waits.
    static void pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

  private:
    HWND frame_ = nullptr;
    HWND child_ = nullptr;
};

// The target OLE keeps for a registered window, with a reference of the caller's own.
inline IDropTarget* registeredTarget(HWND window) {
    // OLE keeps the pointer in a window property of this name; a window with no registered target
    // gives null. The caller must release a target that is not null.
    auto* target = static_cast<IDropTarget*>(GetPropW(window, L"OleDropTargetInterface"));
    if (target) target->AddRef();
    return target;
}

// OLE for the test thread.
class OleScope {
  public:
    // OleInitialize returns S_FALSE when the thread already has OLE, and that call must be
    // balanced too, which is why the destructor tests SUCCEEDED and not S_OK. A failed call must
    // not be balanced.
    OleScope() : result_(OleInitialize(nullptr)) {}
    ~OleScope() {
        if (SUCCEEDED(result_)) OleUninitialize();
    }
    OleScope(const OleScope&) = delete;
    OleScope& operator=(const OleScope&) = delete;
    bool ok() const { return SUCCEEDED(result_); }

  private:
    HRESULT result_;
};

}  // namespace ole
