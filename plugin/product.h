// The class factory: one instrument class, many instances.
#pragma once

#include <atomic>

#include "plugin/mv/factory.h"

namespace tlvst {

// Has to be created with new, since release ends in delete this. The private destructor makes a
// local or static instance a compile error.
class Product final : public mv::Factory2 {
  public:
    Product() = default;
    // The count belongs to one object at one address, so copying is ruled out.
    Product(const Product&) = delete;
    Product& operator=(const Product&) = delete;

    mv::tresult queryInterface(const mv::TUID interfaceId, void** obj) noexcept override;
    mv::uint32 addRef() noexcept override;
    mv::uint32 release() noexcept override;

    mv::tresult getFactoryInfo(mv::PFactoryInfo* info) noexcept override;
    mv::int32 countClasses() noexcept override;
    mv::tresult getClassInfo(mv::int32 index, mv::PClassInfo* info) noexcept override;
    mv::tresult createInstance(mv::FIDString cid, mv::FIDString interfaceId, void** obj) noexcept override;

    mv::tresult getClassInfo2(mv::int32 index, mv::PClassInfo2* info) noexcept override;

  private:
    ~Product() = default;  // only release frees a factory

    // Starts at 1 for the creator, who needs no addRef and owes one release.
    std::atomic<mv::uint32> refCount{1};
};

}  // namespace tlvst
