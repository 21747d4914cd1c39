// What the OLE drop target tells its window: the hover highlight and the dropped file.
#pragma once

#include <string>

namespace morvwin::drop {

// Implemented by the Pane. Exactly these two virtual operations, in this order.
class Receiver {
  public:
    virtual void showDragHighlight(bool shown) = 0;
    virtual bool receiveDroppedFile(const std::wstring& path) = 0;

  protected:
    Receiver() = default;
    Receiver(const Receiver&) = default;
    Receiver& operator=(const Receiver&) = default;
    ~Receiver() = default;
};

}  // namespace morvwin::drop
