// IPlugView, IPlugFrame and IPlugViewContentScaleSupport.
#pragma once

#include <cstddef>

#include "plugin/mv/object.h"

namespace mv {

// Holds edge positions, not a size: the width is right - left and the height bottom - top.
struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

// Host and plug-in are built separately and pass this struct by pointer, so its layout is pinned
// here: four 4-byte edges at offsets 0, 4, 8 and 12.
static_assert(sizeof(ViewRect) == 16 && alignof(ViewRect) == 4 && offsetof(ViewRect, top) == 4 &&
              offsetof(ViewRect, right) == 8 && offsetof(ViewRect, bottom) == 12);

inline constexpr char8 kPlatformTypeHWND[] = "HWND";
inline constexpr char8 kEditorViewName[] = "editor";

// Needed ahead of its definition because the two interfaces refer to each other: resizeView takes
// a View, setFrame a PlugFrame.
class View;

// IPlugFrame, the host's side of a view.
class PlugFrame : public Object {
  public:
    static constexpr Guid iid = makeGuid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

    virtual tresult resizeView(View* view, ViewRect* newSize) noexcept = 0;
};

// IPlugView.
class View : public Object {
  public:
    static constexpr Guid iid = makeGuid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

    // The host calls these by their position in the virtual table, so inserting, removing or
    // reordering a method breaks the binary interface even though the code still compiles.
    virtual tresult isPlatformTypeSupported(FIDString type) noexcept = 0;
    virtual tresult attached(void* parent, FIDString type) noexcept = 0;
    virtual tresult removed() noexcept = 0;
    virtual tresult onWheel(float distance) noexcept = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) noexcept = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) noexcept = 0;
    virtual tresult getSize(ViewRect* size) noexcept = 0;
    virtual tresult onSize(ViewRect* newSize) noexcept = 0;
    virtual tresult onFocus(TBool state) noexcept = 0;
    virtual tresult setFrame(PlugFrame* frame) noexcept = 0;
    virtual tresult canResize() noexcept = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) noexcept = 0;
};

// IPlugViewContentScaleSupport: the host tells a view the display scale of its monitor.
class ContentScale : public Object {
  public:
    static constexpr Guid iid = makeGuid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

    virtual tresult setContentScaleFactor(float factor) noexcept = 0;
};

}  // namespace mv
