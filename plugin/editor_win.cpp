/*
 * Gives the host a reference-counted, fixed-size view around a pane that exists only between
 * attached and removed. A null window means that no pane is open, and the methods branch on it.
 * The host's scale factor may arrive before or after the pane opens, so it is kept and applied in
 * either order. Every size answer comes from scaledSize, which keeps the answers consistent with
 * each other.
 */
#include "plugin/editor_win.h"

#include <cstring>
#include <utility>

#include "editor/layout.h"
#include "editor/pane_win.h"
#include "editor/view_scale.h"
#include "plugin/unit.h"

namespace tlvst {

namespace {

// Compares the characters, not the pointers, and checks for null first because strcmp may not be
// given one.
bool isHwnd(mv::FIDString type) {
    return type != nullptr && std::strcmp(type, mv::kPlatformTypeHWND) == 0;
}

}  // namespace

// The reference taken here is given back in the destructor; the engine and sink pointers come from
// this unit.
Editor::Editor(Unit& owner) noexcept : unit(&owner), engine(&owner.model()), sink(&owner.sink()) {
    unit->addRef();
}

Editor::~Editor() {
    // Covers a view released without a call to removed. The pane goes first because it was given
    // the unit's engine and sink, and the release may be the unit's last.
    if (window != nullptr) morvwin::destroyPane(window);
    unit->release();
}

mv::tresult Editor::queryInterface(const mv::TUID interfaceId, void** obj) noexcept {
    if (obj == nullptr) return mv::kInvalidArgument;
    *obj = nullptr;
    if (interfaceId == nullptr) return mv::kNoInterface;
    if (mv::sameGuid(interfaceId, mv::ContentScale::iid)) {
        // The caller receives its own reference and must release it. The cast matters because the
        // pointer leaves as void*, and each base interface can have its own address.
        addRef();
        *obj = static_cast<mv::ContentScale*>(this);
        return mv::kResultOk;
    }
    if (!mv::sameGuid(interfaceId, mv::Object::iid) && !mv::sameGuid(interfaceId, mv::View::iid))
        return mv::kNoInterface;
    addRef();
    *obj = static_cast<mv::View*>(this);
    return mv::kResultOk;
}

mv::uint32 Editor::addRef() noexcept {
    return ++refCount;
}

mv::uint32 Editor::release() noexcept {
    // The count is copied because the member no longer exists after the delete.
    const mv::uint32 left = --refCount;
    if (left == 0) delete this;
    return left;
}

mv::tresult Editor::isPlatformTypeSupported(mv::FIDString type) noexcept {
    return isHwnd(type) ? mv::kResultTrue : mv::kResultFalse;
}

mv::tresult Editor::attached(void* parent, mv::FIDString type) noexcept {
    // A second attach is refused while a pane is open; it would overwrite the only handle to the
    // first.
    if (parent == nullptr || !isHwnd(type) || window != nullptr) return mv::kResultFalse;
    window = morvwin::createPane(static_cast<HWND>(parent), engine, sink);
    // A factor of 0 means that the host has set none, so the pane keeps its own scale.
    if (window != nullptr && hostScale != 0) morvwin::setPaneScale(window, hostScale);
    return window != nullptr ? mv::kResultOk : mv::kResultFalse;
}

mv::tresult Editor::removed() noexcept {
    // The member is already null when destruction begins, and a repeated call finds nothing to
    // destroy.
    if (window != nullptr) morvwin::destroyPane(std::exchange(window, nullptr));
    return mv::kResultOk;
}

mv::tresult Editor::onWheel(float) noexcept {
    return mv::kResultFalse;
}

mv::tresult Editor::onKeyDown(mv::char16, mv::int16, mv::int16) noexcept {
    return mv::kResultFalse;
}

mv::tresult Editor::onKeyUp(mv::char16, mv::int16, mv::int16) noexcept {
    return mv::kResultFalse;
}

mv::tresult Editor::getSize(mv::ViewRect* size) noexcept {
    if (size == nullptr) return mv::kInvalidArgument;
    *size = scaledSize();
    return mv::kResultOk;
}

mv::tresult Editor::onSize(mv::ViewRect* newSize) noexcept {
    if (newSize == nullptr) return mv::kResultFalse;
    // Its left and top are 0, so right and bottom serve as width and height. Only the extent is
    // compared; the host may place the view anywhere.
    const mv::ViewRect size = scaledSize();
    const bool fixedSize =
        newSize->right - newSize->left == size.right && newSize->bottom - newSize->top == size.bottom;
    return fixedSize ? mv::kResultOk : mv::kResultFalse;
}

mv::tresult Editor::onFocus(mv::TBool) noexcept {
    return mv::kResultOk;
}

mv::tresult Editor::setFrame(mv::PlugFrame*) noexcept {
    return mv::kResultOk;
}

mv::tresult Editor::canResize() noexcept {
    return mv::kResultFalse;
}

mv::tresult Editor::checkSizeConstraint(mv::ViewRect* rect) noexcept {
    if (rect == nullptr) return mv::kInvalidArgument;
    const mv::ViewRect size = scaledSize();
    // Keeps the host's top left corner and replaces only the extent.
    rect->right = rect->left + size.right;
    rect->bottom = rect->top + size.bottom;
    return mv::kResultOk;
}

mv::tresult Editor::setContentScaleFactor(float factor) noexcept {
    // A refused factor leaves the earlier one in force.
    if (!morvwin::isScaleFactor(factor)) return mv::kInvalidArgument;
    hostScale = factor;
    if (window != nullptr) morvwin::setPaneScale(window, factor);
    return mv::kResultTrue;
}

// Open, the window's scale; closed, the host's factor, or 1 until the parent's monitor is known.
mv::ViewRect Editor::scaledSize() const noexcept {
    const double scale = window != nullptr ? morvwin::paneScale(window) : hostScale != 0 ? hostScale : 1.0;
    return {0, 0, morvwin::scaledLength(morvwin::frameWidth, scale),
            morvwin::scaledLength(morvwin::frameHeight, scale)};
}

}  // namespace tlvst
