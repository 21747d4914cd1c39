// IComponent and IEditController both declare setState and getState with one signature; a single
// override would fill both tables. These facets give each table its own operations.
#pragma once

#include "plugin/mv/component.h"
#include "plugin/mv/controller.h"

namespace tlvst {

class ComponentFacet : public mv::Component {
  public:
    mv::tresult setState(mv::Stream* state) noexcept final { return loadComponentState(state); }
    mv::tresult getState(mv::Stream* state) noexcept final { return saveComponentState(state); }

  protected:
    virtual mv::tresult loadComponentState(mv::Stream* state) noexcept = 0;
    virtual mv::tresult saveComponentState(mv::Stream* state) noexcept = 0;
};

class ControllerFacet : public mv::Controller {
  public:
    mv::tresult setState(mv::Stream* state) noexcept final { return loadControllerState(state); }
    mv::tresult getState(mv::Stream* state) noexcept final { return saveControllerState(state); }

  protected:
    virtual mv::tresult loadControllerState(mv::Stream* state) noexcept = 0;
    virtual mv::tresult saveControllerState(mv::Stream* state) noexcept = 0;
};

}  // namespace tlvst
