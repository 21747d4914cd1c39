// The unit's lifetime, interface answers and component side.
#include "plugin/unit.h"

#include <cstring>

#include "engine/playback.h"
#include "engine/state.h"
#include "plugin/host_stream.h"
#include "plugin/text.h"

namespace tlvst {

namespace {

constexpr char audioOutputName[] = "MORV TESK 1.0 Stereo";
constexpr char eventInputName[] = "MIDI In";
constexpr mv::int32 audioOutputChannels = 2;
constexpr mv::int32 eventInputChannels = 16;

// This test and the next define the whole bus layout, one audio output and one event input.
// getBusCount, getBusInfo and activateBus all rely on them, so a new bus has to be added to each.
bool isAudioOutput(mv::MediaType type, mv::BusDirection dir) {
    return type == mv::kAudio && dir == mv::kOutput;
}
bool isEventInput(mv::MediaType type, mv::BusDirection dir) {
    return type == mv::kEvent && dir == mv::kInput;
}

}  // namespace

Unit::Unit() : engine(tl::Engine::Flavour::plugIn) {}

mv::tresult Unit::queryInterface(const mv::TUID interfaceId, void** obj) noexcept {
    if (obj == nullptr) return mv::kInvalidArgument;
    *obj = nullptr;
    if (interfaceId == nullptr) return mv::kNoInterface;
    // Each interface is a separate base with its own address inside the unit, so the cast has to
    // happen before the pointer becomes a void*. Storing plain `this` would give the caller the
    // wrong virtual table.
    void* facet = nullptr;
    // The root interfaces are reachable through more than one base. They are answered with the
    // Component pointer whichever facet is asked, because COM callers compare that address to tell
    // whether two interfaces belong to one object.
    if (mv::sameGuid(interfaceId, mv::Object::iid) || mv::sameGuid(interfaceId, mv::Base::iid) ||
        mv::sameGuid(interfaceId, mv::Component::iid))
        facet = static_cast<mv::Component*>(this);
    else if (mv::sameGuid(interfaceId, mv::Processor::iid))
        facet = static_cast<mv::Processor*>(this);
    else if (mv::sameGuid(interfaceId, mv::Controller::iid))
        facet = static_cast<mv::Controller*>(this);
    else if (mv::sameGuid(interfaceId, mv::ClockRequest::iid))
        facet = static_cast<mv::ClockRequest*>(this);
    if (facet == nullptr) return mv::kNoInterface;
    addRef();
    *obj = facet;
    return mv::kResultOk;
}

mv::uint32 Unit::addRef() noexcept {
    return refCount.fetch_add(1) + 1;
}

mv::uint32 Unit::release() noexcept {
    const mv::uint32 count = refCount.fetch_sub(1) - 1;
    if (count == 0) {
        // The handler is let go and the engine shut down while the unit is still whole; the
        // members are destroyed only by the delete that follows.
        releaseHandler();
        engine.shutdown();
        delete this;
    }
    return count;
}

void Unit::releaseHandler() noexcept {
    // The member is cleared before the release, so a call back into the unit from the host's
    // release finds no handler instead of one that is going away. Calling this twice is harmless.
    mv::ComponentHandler* previous = handler;
    handler = nullptr;
    if (previous != nullptr) previous->release();
}

mv::tresult Unit::initialize(mv::Object*) noexcept {
    // Component and controller share this flag, so a second call from either side answers false
    // until terminate clears it.
    if (initialized) return mv::kResultFalse;
    initialized = true;
    return mv::kResultOk;
}

mv::tresult Unit::terminate() noexcept {
    initialized = false;
    // The host's handler is dropped here and not kept until the last release, which may come much
    // later. release() repeats the call and then finds null.
    releaseHandler();
    engine.preview.exchange(0);
    return mv::kResultOk;
}

mv::tresult Unit::getControllerClassId(mv::TUID classId) noexcept {
    if (classId == nullptr) return mv::kInvalidArgument;
    // A zeroed id together with the false result tells the host that there is no separate
    // controller class to create.
    std::memset(classId, 0, sizeof(mv::TUID));
    return mv::kResultFalse;  // the controller is this same object
}

mv::tresult Unit::setIoMode(mv::IoMode) noexcept {
    return mv::kResultOk;
}

mv::int32 Unit::getBusCount(mv::MediaType type, mv::BusDirection dir) noexcept {
    return isAudioOutput(type, dir) || isEventInput(type, dir) ? 1 : 0;
}

mv::tresult Unit::getBusInfo(mv::MediaType type, mv::BusDirection dir, mv::int32 index,
                             mv::BusInfo* bus) noexcept {
    // Once this check has passed, the type alone tells the two buses apart, which is why the lines
    // below test only for kAudio.
    if (index != 0 || bus == nullptr || !(isAudioOutput(type, dir) || isEventInput(type, dir)))
        return mv::kInvalidArgument;
    std::memset(bus, 0, sizeof(*bus));
    bus->mediaType = type;
    bus->direction = dir;
    bus->channelCount = type == mv::kAudio ? audioOutputChannels : eventInputChannels;
    copyText(bus->name, type == mv::kAudio ? audioOutputName : eventInputName);
    bus->busType = mv::kMain;
    // Matches the unit's two activity flags, which start out true.
    bus->flags = mv::BusInfo::kDefaultActive;
    return mv::kResultOk;
}

mv::tresult Unit::getRoutingInfo(mv::RoutingInfo*, mv::RoutingInfo*) noexcept {
    return mv::kNotImplemented;
}

mv::tresult Unit::activateBus(mv::MediaType type, mv::BusDirection dir, mv::int32 index,
                              mv::TBool state) noexcept {
    // Each kind has a single bus, so 0 is the only valid index in either direction.
    if (index != 0) return mv::kInvalidArgument;
    if (isEventInput(type, dir)) {
        eventInputActive.exchange(state != 0);
        if (state == 0) engine.resetRequested.exchange(1);  // notes held now will never be released
        return mv::kResultOk;
    }
    if (isAudioOutput(type, dir)) {
        audioOutputActive.exchange(state != 0);
        return mv::kResultOk;
    }
    return mv::kInvalidArgument;
}

mv::tresult Unit::setActive(mv::TBool state) noexcept {
    // Runs on activation as well as deactivation, so processing starts from reset playback either
    // way. The preview is cleared only when switching off.
    tl::resetPlayback(engine);
    if (state == 0) engine.preview.exchange(0);
    return mv::kResultOk;
}

mv::tresult Unit::loadComponentState(mv::Stream* state) noexcept {
    if (state == nullptr) return mv::kInvalidArgument;
    // Exceptions must not cross the noexcept boundary into the host. A load that reports failure
    // gives kResultFalse, while one that throws gives kInternalError.
    try {
        // The adapter refers to the host's stream and lives only for this call.
        HostInputStream stream(*state);
        return tl::loadState(engine, stream) ? mv::kResultOk : mv::kResultFalse;
    } catch (...) {
        return mv::kInternalError;
    }
}

mv::tresult Unit::saveComponentState(mv::Stream* state) noexcept {
    if (state == nullptr) return mv::kInvalidArgument;
    // Same rule as for loading: a reported failure and an exception get different result codes,
    // and neither escapes as a throw.
    try {
        HostOutputStream stream(*state);
        return tl::saveState(engine, stream) ? mv::kResultOk : mv::kResultFalse;
    } catch (...) {
        return mv::kInternalError;
    }
}

mv::uint32 Unit::getProcessContextRequirements() noexcept {
    return contextRequirements;
}

}  // namespace tlvst
