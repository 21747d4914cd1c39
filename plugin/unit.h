// One instrument instance: component, audio processor, edit controller and process-context
// requirements on one object with one reference count, plus the editor's channel to the host.
#pragma once

#include <atomic>

#include "engine/control_sink.h"
#include "engine/engine.h"
#include "plugin/facets.h"
#include "plugin/mv/mv.h"

namespace tlvst {

// The host reaches the unit through several interface pointers, while the editor uses it as a
// ControlSink. A virtual that occurs in more than one base, such as addRef or initialize, has a
// single override here that serves them all.
class Unit final : public ComponentFacet,
                   public mv::Processor,
                   public ControllerFacet,
                   public mv::ClockRequest,
                   public tl::ControlSink {
  public:
    // The sum is 4 + 64 + 1024: musical position, tempo and transport state.
    static constexpr mv::uint32 contextRequirements =
        kNeedProjectTimeMusic | kNeedTempo | kNeedTransportState;  // 1092
    // A count of samples, so its duration depends on the rate: about 93 ms at 44.1 kHz and 85 ms
    // at 48 kHz.
    static constexpr mv::uint32 tailSamples = 4096;

    // Starts the engine's render worker; throws when the engine cannot be built.
    Unit();
    // Host and editor hold pointers into this one object, and its engine and count cannot be
    // shared with a copy.
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // FUnknown, shared by every facet.
    mv::tresult queryInterface(const mv::TUID interfaceId, void** obj) noexcept override;
    // One count covers all facets: a host that releases the component but still holds the
    // controller keeps the whole unit, engine included, alive.
    mv::uint32 addRef() noexcept override;
    mv::uint32 release() noexcept override;

    // IPluginBase, for the component and the controller alike.
    mv::tresult initialize(mv::Object* context) noexcept override;
    mv::tresult terminate() noexcept override;

    // IComponent.
    mv::tresult getControllerClassId(mv::TUID classId) noexcept override;
    mv::tresult setIoMode(mv::IoMode mode) noexcept override;
    mv::int32 getBusCount(mv::MediaType type, mv::BusDirection dir) noexcept override;
    mv::tresult getBusInfo(mv::MediaType type, mv::BusDirection dir, mv::int32 index,
                           mv::BusInfo* bus) noexcept override;
    mv::tresult getRoutingInfo(mv::RoutingInfo* inInfo, mv::RoutingInfo* outInfo) noexcept override;
    mv::tresult activateBus(mv::MediaType type, mv::BusDirection dir, mv::int32 index,
                            mv::TBool state) noexcept override;
    mv::tresult setActive(mv::TBool state) noexcept override;

    // IProcessContextRequirements.
    mv::uint32 getProcessContextRequirements() noexcept override;

    // IAudioProcessor.
    mv::tresult setBusArrangements(mv::SpeakerArrangement* inputs, mv::int32 numIns,
                                   mv::SpeakerArrangement* outputs, mv::int32 numOuts) noexcept override;
    mv::tresult getBusArrangement(mv::BusDirection dir, mv::int32 index,
                                  mv::SpeakerArrangement* arr) noexcept override;
    mv::tresult canProcessSampleSize(mv::int32 symbolicSampleSize) noexcept override;
    mv::uint32 getLatencySamples() noexcept override;
    mv::tresult setupProcessing(mv::ProcessSetup* setup) noexcept override;
    mv::tresult setProcessing(mv::TBool state) noexcept override;
    mv::uint32 getTailSamples() noexcept override;
    mv::tresult process(mv::ProcessData* data) noexcept override;

    // IEditController.
    mv::tresult setComponentState(mv::Stream* state) noexcept override;
    mv::int32 getParameterCount() noexcept override;
    mv::tresult getParameterInfo(mv::int32 paramIndex, mv::ParameterInfo* info) noexcept override;
    mv::tresult getParamStringByValue(mv::ParamID id, mv::ParamValue valueNormalized,
                                      mv::TChar* string) noexcept override;
    mv::tresult getParamValueByString(mv::ParamID id, mv::TChar* string,
                                      mv::ParamValue* valueNormalized) noexcept override;
    mv::ParamValue normalizedParamToPlain(mv::ParamID id, mv::ParamValue valueNormalized) noexcept override;
    mv::ParamValue plainParamToNormalized(mv::ParamID id, mv::ParamValue plainValue) noexcept override;
    mv::ParamValue getParamNormalized(mv::ParamID id) noexcept override;
    mv::tresult setParamNormalized(mv::ParamID id, mv::ParamValue value) noexcept override;
    mv::tresult setComponentHandler(mv::ComponentHandler* handler) noexcept override;
    mv::View* createView(mv::FIDString name) noexcept override;

    // tl::ControlSink: the editor's gestures and changes of state, passed on to the host.
    void beginEdit(std::uint32_t parameterId) noexcept override;
    void performEdit(std::uint32_t parameterId, double normalizedValue) noexcept override;
    void endEdit(std::uint32_t parameterId) noexcept override;
    void setDirty() noexcept override;

    // The reference is valid only as long as the unit, so whoever keeps it must also hold a
    // reference to the unit.
    tl::Engine& model() noexcept { return engine; }
    // Gives the editor the narrow gesture interface instead of the whole unit.
    tl::ControlSink& sink() noexcept { return *this; }

  private:
    ~Unit() = default;  // only release frees a unit

    // In the standard, component and controller both declare setState and getState with the same
    // signatures, which a single class could not override separately. The differently named load
    // and save methods keep the two sides apart.
    mv::tresult loadComponentState(mv::Stream* state) noexcept override;
    mv::tresult saveComponentState(mv::Stream* state) noexcept override;
    mv::tresult loadControllerState(mv::Stream* state) noexcept override;
    mv::tresult saveControllerState(mv::Stream* state) noexcept override;

    void applyParameterChanges(mv::ParameterChanges* changes) noexcept;
    void releaseHandler() noexcept;

    // Held by value, so it lives exactly as long as the unit. It is built before the other members
    // here, and if its constructor throws, no unit comes into being.
    tl::Engine engine;
    // Starts at 1 for the creator; createInstance gives that reference back after its query.
    std::atomic<mv::uint32> refCount{1};
    // A plain pointer without a lock: setting it, dropping it and forwarding gestures through it
    // must all happen on one thread. Null means that no host is listening.
    mv::ComponentHandler* handler = nullptr;  // counted
    bool initialized = false;
    // Both flags start true to agree with kDefaultActive in getBusInfo, and activateBus overwrites
    // them. They are atomic so that they can be read on a different thread from the one that sets
    // them.
    std::atomic<bool> audioOutputActive{true};
    std::atomic<bool> eventInputActive{true};
};

}  // namespace tlvst
