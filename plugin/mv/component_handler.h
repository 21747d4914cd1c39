// IComponentHandler and IComponentHandler2: the host's side of parameter edits.
#pragma once

#include "plugin/mv/object.h"

namespace mv {

// IComponentHandler.
class ComponentHandler : public Object {
  public:
    static constexpr Guid iid = makeGuid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

    virtual tresult beginEdit(ParamID id) noexcept = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) noexcept = 0;
    virtual tresult endEdit(ParamID id) noexcept = 0;
    virtual tresult restartComponent(int32 flags) noexcept = 0;
};

// IComponentHandler2; not derived from IComponentHandler, reached by queryInterface on the handler.
class ComponentHandler2 : public Object {
  public:
    static constexpr Guid iid = makeGuid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);

    virtual tresult setDirty(TBool state) noexcept = 0;
    virtual tresult requestOpenEditor(FIDString name) noexcept = 0;
    virtual tresult startGroupEdit() noexcept = 0;
    virtual tresult finishGroupEdit() noexcept = 0;
};

}  // namespace mv
