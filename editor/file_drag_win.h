// The drop source of the drag export: Escape cancels, releasing the left button drops.
#pragma once

#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <cstdint>

namespace morvwin {

class FileDrag final : public IDropSource {
  public:
    // A new drop source with one reference, or null when memory is short.
    static FileDrag* create() noexcept;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

  private:
    FileDrag() = default;
    ~FileDrag() = default;

    std::atomic<std::uint32_t> references_{1};
};

}  // namespace morvwin
