// IEditController with the parameter information it fills.
#pragma once

#include <cstddef>

#include "plugin/mv/component.h"
#include "plugin/mv/component_handler.h"
#include "plugin/mv/stream.h"
#include "plugin/mv/view.h"

namespace mv {

inline constexpr UnitID kRootUnitId = 0;

struct ParameterInfo {
    // Single bits to be combined: an automatable bypass parameter carries 1 + 65536 = 65537.
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // A count of n means n + 1 states: 3 gives the normalized values 0, 1/3, 2/3 and 1.
    int32 stepCount;  // 0 continuous, 1 toggle
    // Stated on the 0 to 1 scale, not in plain units.
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// The id and three 256-byte texts end at 772, and stepCount brings that to 776. That is a multiple
// of 8, so the double needs no padding before it.
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);

// IEditController. Its setState and getState share names and signatures with IComponent's: an
// object implementing both must route each table to its own code.
class Controller : public Base {
  public:
    static constexpr Guid iid = makeGuid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

    // Takes the state the component saved, so the controller can match it; setState below carries
    // the controller's own state.
    virtual tresult setComponentState(Stream* state) noexcept = 0;
    virtual tresult setState(Stream* state) noexcept = 0;
    virtual tresult getState(Stream* state) noexcept = 0;
    virtual int32 getParameterCount() noexcept = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo* info) noexcept = 0;
    // No length is passed: string points at the caller's String128, so the text and its terminator
    // must fit in 128 characters.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) noexcept = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string,
                                          ParamValue* valueNormalized) noexcept = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) noexcept = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) noexcept = 0;
    virtual ParamValue getParamNormalized(ParamID id) noexcept = 0;
    // The host uses this to show a value; edits made in the editor go the other way, through
    // ComponentHandler's performEdit.
    virtual tresult setParamNormalized(ParamID id, ParamValue value) noexcept = 0;
    virtual tresult setComponentHandler(ComponentHandler* handler) noexcept = 0;
    // The caller receives one reference with the view, which is why Editor starts its count at 1.
    virtual View* createView(FIDString name) noexcept = 0;
};

}  // namespace mv
