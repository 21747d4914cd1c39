// What the test host acquired from the plug-in, released in one fixed order.
#pragma once

#include "plugin/mv/mv.h"

namespace probe {

struct PluginRefs {
    mv::Factory2* factory2 = nullptr;
    mv::Component* component = nullptr;
    mv::Processor* processor = nullptr;
    mv::Controller* controller = nullptr;
    mv::View* view = nullptr;
    bool initialized = false;
    bool active = false;
    bool processing = false;

    PluginRefs() = default;
    PluginRefs(const PluginRefs&) = delete;
    PluginRefs& operator=(const PluginRefs&) = delete;
    ~PluginRefs() { tearDown(); }

    // The view first, then the reverse of acquisition; results are ignored. Runs once.
    void tearDown() noexcept;
};

}  // namespace probe
