// The test host's event list: one note-on, middle C, in the first block only.
#pragma once

#include "plugin/mv/events.h"

namespace probe {

// Lives on the test's stack; reference counting is a formality.
class Note final : public mv::Events {
  public:
    mv::tresult queryInterface(const mv::TUID interfaceId, void** obj) noexcept override;
    mv::uint32 addRef() noexcept override;
    mv::uint32 release() noexcept override;
    mv::int32 getEventCount() noexcept override;
    mv::tresult getEvent(mv::int32 index, mv::Event* e) noexcept override;
    mv::tresult addEvent(mv::Event* e) noexcept override;
};

}  // namespace probe
