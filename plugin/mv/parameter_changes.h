// IParamValueQueue and IParameterChanges: automation points handed to process.
#pragma once

#include "plugin/mv/object.h"

namespace mv {

// IParamValueQueue.
class ParamValueQueue : public Object {
  public:
    static constexpr Guid iid = makeGuid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

    virtual ParamID getParameterId() noexcept = 0;
    virtual int32 getPointCount() noexcept = 0;
    virtual tresult getPoint(int32 index, int32* sampleOffset, ParamValue* value) noexcept = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32* index) noexcept = 0;
};

// IParameterChanges. The queues it returns are borrowed for the process call, never released.
class ParameterChanges : public Object {
  public:
    static constexpr Guid iid = makeGuid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

    virtual int32 getParameterCount() noexcept = 0;
    virtual ParamValueQueue* getParameterData(int32 index) noexcept = 0;
    virtual ParamValueQueue* addParameterData(const ParamID* id, int32* index) noexcept = 0;
};

}  // namespace mv
