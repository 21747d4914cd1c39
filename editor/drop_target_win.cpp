/*
 * Answers OLE's drag calls for a window and passes highlight changes and the dropped path to a
 * Receiver. DragEnter examines the data object and keeps its verdict in acceptable_, which
 * DragOver reuses and Drop consumes. A callback may detach the target in mid-call, so the drag
 * calls hold a reference and Drop tests receiver_ again after calling out. Exceptions end inside
 * these methods, because none may cross a COM call.
 */
#include "editor/drop_target_win.h"

#include <new>

#include "editor/drop_path.h"

namespace morvwin::drop {

namespace {

// Keeps the target alive for one call: a receiver callback may detach and release it.
class CallReference {
  public:
    explicit CallReference(IUnknown& object) : object_(object) { object_.AddRef(); }
    ~CallReference() { object_.Release(); }
    CallReference(const CallReference&) = delete;
    CallReference& operator=(const CallReference&) = delete;

  private:
    IUnknown& object_;
};

CLIPFORMAT registeredFormat(const wchar_t* name) {
    const UINT format = RegisterClipboardFormatW(name);
    // A failed registration is 0, which the format loops skip.
    return format <= 0xFFFF ? static_cast<CLIPFORMAT>(format) : CLIPFORMAT{0};
}

}  // namespace

Target::Target(Receiver& receiver) noexcept
    : receiver_(&receiver),
      fileNameW_(registeredFormat(L"FileNameW")),
      fileName_(registeredFormat(L"FileName")),
      tried_(triedFormats(fileNameW_, fileName_)) {}

Target* Target::create(Receiver& receiver) noexcept {
    return new (std::nothrow) Target(receiver);
}

HRESULT Target::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropTarget) {
        AddRef();
        *result = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *result = nullptr;
    return E_NOINTERFACE;
}

ULONG Target::AddRef() {
    return references_.fetch_add(1) + 1;
}

ULONG Target::Release() {
    // fetch_sub returns the count before the call, so an old count of 1 leaves 0 and deletes the
    // object. The result is a local because no member may be read after that.
    const std::uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

void Target::cutReceiver() noexcept {
    receiver_ = nullptr;
    acceptable_ = false;
    highlighted_ = false;
    refused_ = false;
}

void Target::showHighlight(bool wanted) {
    if (wanted == highlighted_) return;
    // Set before the callback: if the receiver throws while switching on, clearHighlight still
    // sees the flag and switches off again.
    highlighted_ = wanted;
    if (receiver_) receiver_->showDragHighlight(wanted);
}

// Runs inside catch handlers and in noexcept code, so an exception from the receiver is swallowed
// here.
void Target::clearHighlight() noexcept {
    if (!receiver_ || !highlighted_) return;
    highlighted_ = false;
    try {
        receiver_->showDragHighlight(false);
    } catch (...) {
    }
}

HRESULT Target::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    if (!effect) return E_POINTER;
    const CallReference hold(*this);
    // The effect is both input and output: the allowed set is saved before the refusal is written,
    // which then stands on each early return.
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    try {
        acceptable_ = !refused_ && offersDroppablePath(data, tried_);
        if (!receiver_) return S_OK;
        // Copy and link allowed (5) gives copy (1); only move allowed (2) gives none, and the
        // highlight stays off.
        const DWORD chosen = acceptable_ ? chooseDropEffect(allowed) : DROPEFFECT_NONE;
        showHighlight(chosen != DROPEFFECT_NONE);
        *effect = chosen;
    } catch (...) {
        acceptable_ = false;
        clearHighlight();
        *effect = DROPEFFECT_NONE;
    }
    return S_OK;
}

HRESULT Target::DragOver(DWORD, POINTL, DWORD* effect) {
    if (!effect) return E_POINTER;
    const CallReference hold(*this);
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (!receiver_) return S_OK;
    const DWORD chosen = acceptable_ ? chooseDropEffect(allowed) : DROPEFFECT_NONE;
    try {
        showHighlight(chosen != DROPEFFECT_NONE);
        *effect = chosen;
    } catch (...) {
        // After an exception the drag stays refused until the next DragEnter.
        acceptable_ = false;
        clearHighlight();
    }
    return S_OK;
}

HRESULT Target::DragLeave() {
    const CallReference hold(*this);
    acceptable_ = false;
    clearHighlight();
    return S_OK;
}

HRESULT Target::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    if (!effect) return E_POINTER;
    const CallReference hold(*this);
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    // The verdict is used up here, so a further Drop without a new DragEnter is refused.
    const bool wasAcceptable = acceptable_;
    acceptable_ = false;
    if (!receiver_ || !wasAcceptable) {
        clearHighlight();
        return S_OK;
    }
    try {
        if (highlighted_) {
            highlighted_ = false;
            receiver_->showDragHighlight(false);
            // The callback above may have detached the target.
            if (!receiver_) return S_OK;
        }
        const DWORD chosen = chooseDropEffect(allowed);
        if (chosen == DROPEFFECT_NONE) return S_OK;
        const std::wstring path = droppedPath(data, tried_);
        // Tested again because fetching the path calls the data object. The path can be empty and
        // is still handed over, so the receiver must cope with that; the source sees the effect
        // only when the receiver accepts.
        if (receiver_ && receiver_->receiveDroppedFile(path)) *effect = chosen;
    } catch (...) {
        acceptable_ = false;
        clearHighlight();
        *effect = DROPEFFECT_NONE;
    }
    return S_OK;
}

bool registerDropTarget(DropSupport& support, Receiver& receiver, HWND window) noexcept {
    if (support.target || !window) return false;
    Target* target = Target::create(receiver);
    if (!target) return false;
    if (FAILED(RegisterDragDrop(window, target))) {
        // Gives back the creation reference, the only one left after a failed registration, which
        // deletes the target.
        target->Release();
        return false;
    }
    support.target = target;
    support.window = window;
    return true;
}

void detachDropTarget(DropSupport& support) noexcept {
    Target* target = support.target;
    const HWND window = support.window;
    // Emptied before anything is called, so a repeated or nested detach finds no target and
    // returns.
    support = {};
    if (!target) return;
    // Cut first, because a drag call in progress can keep the target alive beyond this function,
    // when the receiver may be gone. Our own reference goes last and keeps the pointer valid until
    // then.
    target->cutReceiver();
    if (window) RevokeDragDrop(window);
    target->Release();
}

OwnDrag::OwnDrag(DropSupport& support) noexcept : support_(support) {
    if (support_.target) support_.target->refuseDrags(true);
}

OwnDrag::~OwnDrag() {
    // Looks the target up again, since it may have been detached during the drag.
    if (support_.target) support_.target->refuseDrags(false);
}

}  // namespace morvwin::drop
