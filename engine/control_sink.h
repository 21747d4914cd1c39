// The editor's channel to the host: parameter gestures and the notice that the project changed.
#pragma once

#include <cstdint>

namespace tl {

// Implemented by the plug-in unit; the standalone application has none. Exactly these four
// virtual operations in this order; the destructor is not virtual because the sink is never
// deleted through this interface.
class ControlSink {
  public:
    virtual void beginEdit(std::uint32_t parameterId) noexcept = 0;
    virtual void performEdit(std::uint32_t parameterId, double normalizedValue) noexcept = 0;
    virtual void endEdit(std::uint32_t parameterId) noexcept = 0;
    virtual void setDirty() noexcept = 0;

  protected:
    ControlSink() = default;
    ControlSink(const ControlSink&) = default;
    ControlSink& operator=(const ControlSink&) = default;
    ~ControlSink() = default;
};

}  // namespace tl
