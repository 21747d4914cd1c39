// IPluginFactory and IPluginFactory2 with the structures they fill.
#pragma once

#include <cstddef>

#include "plugin/mv/object.h"

namespace mv {

// The texts are fixed arrays that include the terminator, so vendor holds at most 63 bytes of
// text.
struct PFactoryInfo {
    enum FactoryFlags : int32 {
        kNoFlags = 0,
        kClassesDiscardable = 1,
        kLicenseCheck = 2,
        kComponentNonDiscardable = 8,
        kUnicode = 16,
    };
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

struct PClassInfo {
    // The largest int32, used as a cardinality that sets no practical limit on instances.
    static constexpr int32 kManyInstances = 0x7FFFFFFF;
    // Raw identifier bytes in Guid's memory layout, not the 32-digit text form.
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

// Repeats PClassInfo's four fields at the same offsets and then extends them. The two are not
// interchangeable as output: writing this record into a PClassInfo would overrun it by 440 - 116 =
// 324 bytes.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// 64 + 256 + 128 = 448 bytes of text put flags at 448 and the end at 452.
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
              offsetof(PClassInfo, name) == 52);
// After the shared 116 bytes come 4 for the flags, 128 for the subcategories and three texts of
// 64, which makes 440.
static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, cardinality) == 16 && offsetof(PClassInfo2, category) == 20 &&
              offsetof(PClassInfo2, name) == 52 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);

// IPluginFactory.
class Factory : public Object {
  public:
    static constexpr Guid iid = makeGuid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

    virtual tresult getFactoryInfo(PFactoryInfo* info) noexcept = 0;
    virtual int32 countClasses() noexcept = 0;
    // index runs from 0 to countClasses - 1.
    virtual tresult getClassInfo(int32 index, PClassInfo* info) noexcept = 0;
    // cid and interfaceId each point at 16 identifier bytes.
    virtual tresult createInstance(FIDString cid, FIDString interfaceId, void** obj) noexcept = 0;
};

// IPluginFactory2.
class Factory2 : public Factory {
  public:
    static constexpr Guid iid = makeGuid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

    // Appended after Factory's methods as slot 7, so a host that knows only Factory can use the
    // same object and table.
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) noexcept = 0;
};

// IPluginFactory3 is only ever refused.
inline constexpr Guid factory3Iid = makeGuid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

}  // namespace mv
