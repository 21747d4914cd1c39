/*
 * Lets go of the plug-in's objects and clears each pointer or flag on the way, so that a second
 * call finds nothing left to do.
 */
#include "setup/plugin_refs.h"

namespace probe {

void PluginRefs::tearDown() noexcept {
    if (view != nullptr) view->release();
    view = nullptr;
    // A set flag presumes that its pointer is set too; neither this call nor setActive checks it.
    if (processing) processor->setProcessing(0);
    processing = false;
    if (active) component->setActive(0);
    active = false;
    if (controller != nullptr) controller->release();
    controller = nullptr;
    if (processor != nullptr) processor->release();
    processor = nullptr;
    // terminate needs a living component, so it comes before the release; a component that was not
    // initialised is only released.
    if (initialized) component->terminate();
    initialized = false;
    if (component != nullptr) component->release();
    component = nullptr;
    if (factory2 != nullptr) factory2->release();
    factory2 = nullptr;
}

}  // namespace probe
