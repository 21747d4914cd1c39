// FUnknown: the base of every interface, compatible with COM's IUnknown.
#pragma once

#include "plugin/mv/guid.h"
#include "plugin/mv/types.h"

namespace mv {

// Interfaces are abstract classes with pure virtual methods only and no virtual destructor, so
// that every compiler builds the standard's table. None of their methods may throw.
class Object {
  public:
    static constexpr Guid iid = makeGuid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

    virtual tresult queryInterface(const TUID interfaceId, void** obj) noexcept = 0;
    virtual uint32 addRef() noexcept = 0;
    virtual uint32 release() noexcept = 0;
};

}  // namespace mv
