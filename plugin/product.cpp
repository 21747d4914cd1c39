/*
 * Describes the one class to the host and creates its instances. The host reads the factory and
 * class records, then passes the class id to createInstance, which builds a Unit, asks it for the
 * wanted interface and hands over that reference. The factory counts its own references and
 * deletes itself with the last one.
 */
#include "plugin/product.h"

#include <cstring>
#include <new>

#include "plugin/class_id.h"
#include "plugin/product_info.h"
#include "plugin/text.h"
#include "plugin/unit.h"

namespace tlvst {
namespace {

// The fields both class-info records share, on a cleared record.
template <typename Info>
void fillClassIdentity(Info& info) {
    // Clearing the whole record first leaves no stale host memory in fields that the caller does
    // not fill afterwards.
    std::memset(&info, 0, sizeof(info));
    std::memcpy(info.cid, &classId, sizeof(info.cid));
    info.cardinality = classCardinality;
    copyText(info.category, classCategory);
    copyText(info.name, className);
}

}  // namespace

mv::tresult Product::queryInterface(const mv::TUID interfaceId, void** obj) noexcept {
    if (obj == nullptr) return mv::kInvalidArgument;
    *obj = nullptr;
    if (!mv::sameGuid(interfaceId, mv::Object::iid) && !mv::sameGuid(interfaceId, mv::Factory::iid) &&
        !mv::sameGuid(interfaceId, mv::Factory2::iid))
        return mv::kNoInterface;
    // This reference belongs to the caller, who must release it.
    addRef();
    *obj = static_cast<mv::Factory2*>(this);
    return mv::kResultOk;
}

mv::uint32 Product::addRef() noexcept {
    return refCount.fetch_add(1) + 1;
}

mv::uint32 Product::release() noexcept {
    // fetch_sub returns the old value, so just one caller sees the count reach 0. The count is
    // kept in a local because the object is gone after the delete.
    const mv::uint32 count = refCount.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

mv::tresult Product::getFactoryInfo(mv::PFactoryInfo* info) noexcept {
    if (info == nullptr) return mv::kInvalidArgument;
    std::memset(info, 0, sizeof(*info));
    copyText(info->vendor, vendorName);
    copyText(info->url, vendorUrl);
    copyText(info->email, vendorEmail);
    info->flags = factoryFlags;
    return mv::kResultOk;
}

mv::int32 Product::countClasses() noexcept {
    return 1;
}

mv::tresult Product::getClassInfo(mv::int32 index, mv::PClassInfo* info) noexcept {
    if (index != 0 || info == nullptr) return mv::kInvalidArgument;
    fillClassIdentity(*info);
    return mv::kResultOk;
}

mv::tresult Product::getClassInfo2(mv::int32 index, mv::PClassInfo2* info) noexcept {
    if (index != 0 || info == nullptr) return mv::kInvalidArgument;
    fillClassIdentity(*info);
    info->classFlags = classFlags;
    copyText(info->subCategories, subCategories);
    copyText(info->vendor, vendorName);
    copyText(info->version, classVersion);
    copyText(info->sdkVersion, sdkVersion);
    return mv::kResultOk;
}

mv::tresult Product::createInstance(mv::FIDString cid, mv::FIDString interfaceId, void** obj) noexcept {
    if (obj == nullptr) return mv::kInvalidArgument;
    *obj = nullptr;
    // Checked before anything is built, so a foreign class id never starts an engine.
    if (!mv::sameGuid(cid, classId)) return mv::kResultFalse;
    Unit* unit = nullptr;
    // The constructor can throw, and an exception leaving a noexcept function would terminate the
    // host process.
    try {
        unit = new Unit();
    } catch (...) {
        return mv::kInternalError;
    }
    // A new unit counts 1. A successful query makes it 2 and the release below brings it back to
    // 1, the host's own reference.
    const mv::tresult result = unit->queryInterface(interfaceId, obj);
    unit->release();  // the last reference when the query failed
    return result;
}

}  // namespace tlvst
