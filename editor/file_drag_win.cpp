/*
 * Answers OLE's questions during a drag: how long it goes on and which cursor shows. The object
 * counts its own references, starting with the creator's, and deletes itself on the last release.
 */
#include "editor/file_drag_win.h"

#include <new>

namespace morvwin {

FileDrag* FileDrag::create() noexcept {
    return new (std::nothrow) FileDrag();
}

HRESULT FileDrag::QueryInterface(REFIID iid, void** result) {
    if (!result) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropSource) {
        AddRef();
        *result = static_cast<IDropSource*>(this);
        return S_OK;
    }
    *result = nullptr;
    return E_NOINTERFACE;
}

ULONG FileDrag::AddRef() {
    return references_.fetch_add(1) + 1;
}

ULONG FileDrag::Release() {
    const std::uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

HRESULT FileDrag::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
    // Escape is tested first, so it wins over a button released at the same moment.
    if (escapePressed) return DRAGDROP_S_CANCEL;
    if (!(keyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
}

HRESULT FileDrag::GiveFeedback(DWORD) {
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

}  // namespace morvwin
