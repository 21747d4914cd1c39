// Compile-time proof that moduleinfo.json, generated from product.cmake, states what the factory
// reports.
#include <string_view>

#include "plugin/class_id.h"
#include "plugin/moduleinfo.h"
#include "plugin/product_info.h"

namespace tlvst {
namespace {

// string_view compares length and characters; == on two character pointers would compare
// addresses.
constexpr bool same(std::string_view a, std::string_view b) {
    return a == b;
}
// A named constant keeps the digits alive for the string_view, which stops at the terminator after
// 32 characters.
constexpr mv::GuidText classIdText = mv::guidText(classId);

static_assert(same(moduleinfo::classId, classIdText.digits));
static_assert(same(moduleinfo::name, className) && same(moduleinfo::className, className));
static_assert(same(moduleinfo::vendor, vendorName) && same(moduleinfo::version, classVersion));
static_assert(same(moduleinfo::category, classCategory) && same(moduleinfo::sdkVersion, sdkVersion));
static_assert(same(moduleinfo::subCategories, subCategories));
static_assert(moduleinfo::classFlags == classFlags && moduleinfo::cardinality == classCardinality);
static_assert(same(moduleinfo::url, vendorUrl) && same(moduleinfo::email, vendorEmail));
// The metadata holds booleans where the factory holds bits, so this and the next two checks mask
// one flag each. Flags of 16 would require unicode true and the other two false.
static_assert(moduleinfo::unicode == ((factoryFlags & mv::PFactoryInfo::kUnicode) != 0));
static_assert(moduleinfo::classesDiscardable ==
              ((factoryFlags & mv::PFactoryInfo::kClassesDiscardable) != 0));
static_assert(moduleinfo::componentNonDiscardable ==
              ((factoryFlags & mv::PFactoryInfo::kComponentNonDiscardable) != 0));

}  // namespace
}  // namespace tlvst
