// The editor window's OLE drop target: takes dragged sample files and paths offered as text, and
// drives the drop highlight through a Receiver.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <cstdint>

#include "editor/drop_receiver_win.h"
#include "editor/dropped_data_win.h"

namespace morvwin::drop {

class Target final : public IDropTarget {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                        DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

    // A new target with one reference, or null when memory is short.
    static Target* create(Receiver& receiver) noexcept;
    // Forgets the receiver and every flag: the target stays alive for OLE but does nothing.
    void cutReceiver() noexcept;
    // While set, every drag is refused: the window's own drag export is running, and the window
    // must not take its own export.
    void refuseDrags(bool refused) noexcept { refused_ = refused; }

  private:
    explicit Target(Receiver& receiver) noexcept;
    ~Target() = default;

    void showHighlight(bool wanted);
    void clearHighlight() noexcept;

    std::atomic<std::uint32_t> references_{1};
    Receiver* receiver_ = nullptr;
    bool acceptable_ = false;
    bool highlighted_ = false;
    bool refused_ = false;
    CLIPFORMAT fileNameW_ = 0;
    CLIPFORMAT fileName_ = 0;
    TriedFormats tried_{};
};

// The Pane's registration: the target and the window it is registered on.
struct DropSupport {
    Target* target = nullptr;
    HWND window = nullptr;
};

// Creates a target for the receiver and registers it on the window (OLE initialised on this
// thread). Fails when `support` already holds a target or the window is null.
bool registerDropTarget(DropSupport& support, Receiver& receiver, HWND window) noexcept;

// Cuts the target's link to its receiver, revokes the registration and drops the Pane's
// reference; `support` is empty afterwards. Harmless when repeated.
void detachDropTarget(DropSupport& support) noexcept;

// Refuses every drag on the registered window for its lifetime, which spans the window's own
// drag export. Does nothing once the target has been detached.
class OwnDrag {
  public:
    explicit OwnDrag(DropSupport& support) noexcept;
    ~OwnDrag();
    OwnDrag(const OwnDrag&) = delete;
    OwnDrag& operator=(const OwnDrag&) = delete;

  private:
    DropSupport& support_;
};

}  // namespace morvwin::drop
