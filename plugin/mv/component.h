// IPluginBase and IComponent with the bus structures.
#pragma once

#include <cstddef>

#include "plugin/mv/object.h"
#include "plugin/mv/stream.h"

namespace mv {

// The fixed underlying types let these values pass straight into the MediaType, BusDirection,
// BusType and IoMode arguments and fields.
enum MediaTypes : MediaType { kAudio = 0, kEvent = 1 };
enum BusDirections : BusDirection { kInput = 0, kOutput = 1 };
enum BusTypes : BusType { kMain = 0, kAux = 1 };
enum IoModes : IoMode { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

// getBusInfo fills this record in the caller's memory, so field order and widths are part of the
// binary contract.
struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1, kIsControlVoltage = 2 };
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;  // for an event bus: the number of MIDI channels
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;  // -1 for all channels
};

// The name takes 256 bytes, so busType lands at 12 + 256 = 268 and the record ends at 276 without
// padding.
static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
static_assert(offsetof(BusInfo, direction) == 4 && offsetof(BusInfo, channelCount) == 8 &&
              offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 &&
              offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12 && offsetof(RoutingInfo, busIndex) == 4 &&
              offsetof(RoutingInfo, channel) == 8);

// IPluginBase.
class Base : public Object {
  public:
    // This iid hides the one inherited from Object, so the class named before :: decides which
    // identifier is compared.
    static constexpr Guid iid = makeGuid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

    // Hosts call by table position. Object's methods take slots 0 to 2, so these two are slots 3
    // and 4; reordering or inserting a method would redirect calls.
    virtual tresult initialize(Object* context) noexcept = 0;
    virtual tresult terminate() noexcept = 0;
};

// IComponent.
class Component : public Base {
  public:
    static constexpr Guid iid = makeGuid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

    // The first of nine methods in slots 5 to 13; classId points at room for 16 bytes.
    virtual tresult getControllerClassId(TUID classId) noexcept = 0;
    virtual tresult setIoMode(IoMode mode) noexcept = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) noexcept = 0;
    // index runs from 0 to getBusCount - 1 for the same type and direction.
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) noexcept = 0;
    virtual tresult getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) noexcept = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) noexcept = 0;
    virtual tresult setActive(TBool state) noexcept = 0;
    virtual tresult setState(Stream* state) noexcept = 0;
    virtual tresult getState(Stream* state) noexcept = 0;
};

}  // namespace mv
