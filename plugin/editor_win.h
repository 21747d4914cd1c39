// The plug-in's editor view: embeds the editor window in the host's window between attached and
// removed. Only Windows window handles; 940 x 672 times the display scale, which the host gives
// or the parent window's monitor decides.
#pragma once

#include <atomic>

#include "plugin/mv/view.h"

namespace morvwin {
class Pane;
}

namespace tl {
class ControlSink;
class Engine;
}  // namespace tl

namespace tlvst {

class Unit;

class Editor final : public mv::View, public mv::ContentScale {
  public:
    // Holds a counted reference on `unit`; the view starts with one reference.
    explicit Editor(Unit& unit) noexcept;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    mv::tresult queryInterface(const mv::TUID interfaceId, void** obj) noexcept override;
    mv::uint32 addRef() noexcept override;
    mv::uint32 release() noexcept override;

    mv::tresult isPlatformTypeSupported(mv::FIDString type) noexcept override;
    mv::tresult attached(void* parent, mv::FIDString type) noexcept override;
    mv::tresult removed() noexcept override;
    mv::tresult onWheel(float distance) noexcept override;
    mv::tresult onKeyDown(mv::char16 key, mv::int16 keyCode, mv::int16 modifiers) noexcept override;
    mv::tresult onKeyUp(mv::char16 key, mv::int16 keyCode, mv::int16 modifiers) noexcept override;
    mv::tresult getSize(mv::ViewRect* size) noexcept override;
    mv::tresult onSize(mv::ViewRect* newSize) noexcept override;
    mv::tresult onFocus(mv::TBool state) noexcept override;
    mv::tresult setFrame(mv::PlugFrame* frame) noexcept override;
    mv::tresult canResize() noexcept override;
    mv::tresult checkSizeConstraint(mv::ViewRect* rect) noexcept override;

    // Factors from 1 to 4 are taken; others answer kInvalidArgument and keep the scale.
    mv::tresult setContentScaleFactor(float factor) noexcept override;

  private:
    ~Editor();  // only release frees a view
    // The editor's size at its current scale, from (0, 0).
    mv::ViewRect scaledSize() const noexcept;

    std::atomic<mv::uint32> refCount{1};
    Unit* unit;
    tl::Engine* engine;
    tl::ControlSink* sink;
    morvwin::Pane* window = nullptr;
    float hostScale = 0;  // the host's factor; 0 until it gives one
};

}  // namespace tlvst
