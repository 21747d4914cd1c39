/*
 * Embeds one editor pane in the host's window and answers the host's view calls around it. The
 * constructor takes a counted reference on the unit and borrows its engine and sink, which
 * attached hands to each pane it creates. removed destroys the pane, and the destructor does so if
 * removed was not called; window is null whenever no pane exists. All size answers come from one
 * fixed frame size, and wheel and key events are declined.
 */
#include "plugin/editor.h"

#include <cstring>
#include <utility>

#include "editor/layout.h"
#include "editor/pane.h"
#include "plugin/unit.h"

namespace tlvst {

namespace {

bool isHwnd(mv::FIDString type) {
    return type != nullptr && std::strcmp(type, mv::kPlatformTypeHWND) == 0;
}

}  // namespace

Editor::Editor(Unit& owner) noexcept : unit(&owner), engine(&owner.model()), sink(&owner.sink()) {
    unit->addRef();
}

Editor::~Editor() {
    // The pane goes before the unit's reference is dropped, because it was given the unit's engine
    // and sink.
    if (window != nullptr) morvwin::destroyPane(window);
    unit->release();
}

mv::tresult Editor::queryInterface(const mv::TUID interfaceId, void** obj) noexcept {
    if (obj == nullptr) return mv::kInvalidArgument;
    *obj = nullptr;
    if (interfaceId == nullptr) return mv::kNoInterface;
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
    // The count is kept in a local because refCount is gone after the delete.
    const mv::uint32 left = --refCount;
    if (left == 0) delete this;
    return left;
}

mv::tresult Editor::isPlatformTypeSupported(mv::FIDString type) noexcept {
    return isHwnd(type) ? mv::kResultTrue : mv::kResultFalse;
}

mv::tresult Editor::attached(void* parent, mv::FIDString type) noexcept {
    // A second attach is refused while a pane exists; it would overwrite window and lose the first
    // pane.
    if (parent == nullptr || !isHwnd(type) || window != nullptr) return mv::kResultFalse;
    window = morvwin::createPane(static_cast<HWND>(parent), engine, sink);
    return window != nullptr ? mv::kResultOk : mv::kResultFalse;
}

mv::tresult Editor::removed() noexcept {
    // window is cleared as the pane is handed over, so a repeated removed or the later destructor
    // does not destroy it twice.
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
    *size = {0, 0, morvwin::frameWidth, morvwin::frameHeight};
    return mv::kResultOk;
}

mv::tresult Editor::onSize(mv::ViewRect* newSize) noexcept {
    if (newSize == nullptr) return mv::kResultFalse;
    // Only the extent counts: with a 940 x 672 frame, {10, 20, 950, 692} is accepted.
    const bool fixedSize = newSize->right - newSize->left == morvwin::frameWidth &&
                           newSize->bottom - newSize->top == morvwin::frameHeight;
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
    rect->right = rect->left + morvwin::frameWidth;
    rect->bottom = rect->top + morvwin::frameHeight;
    return mv::kResultOk;
}

}  // namespace tlvst
