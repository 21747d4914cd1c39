/*
 * Drives a plug-in factory through the steps a host would take and returns 0 or the kind of the
 * first step that failed. The order is fixed: class identity, instance, view, editor window, audio
 * start and one played note, each step using the pointers that earlier ones stored in the shared
 * PluginRefs. The steps return early without undoing what is in there, so teardown rests on that
 * object leaving scope in testFactory. The editor's test window is the exception, as it is created
 * and destroyed within its own step.
 */
#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "plugin/class_id.h"
#include "setup/failure.h"
#include "setup/plugin_refs.h"
#include "setup/probe_win.h"
#include "setup/probe_note.h"

namespace probe {
namespace {

using repair::Kind;
using Clock = std::chrono::steady_clock;

// One block is 256 / 48000 s, about 5.3 ms of sound.
constexpr mv::int32 blockFrames = 256;
constexpr double sampleRate = 48000.0;
constexpr float responsePeak = 0.001f;
// Slightly above full scale, so a sample of 1.0005 passes while 1.002 is rejected.
constexpr float sampleLimit = 1.001f;
constexpr auto timeLimit = std::chrono::seconds(6);

// Gives null when the object refuses the interface. A pointer obtained here has to be released,
// which is why callers store it in the refs at once.
template <class Interface>
Interface* query(mv::Object* object) {
    void* out = nullptr;
    if (object->queryInterface(mv::tuid(Interface::iid), &out) != mv::kResultOk) return nullptr;
    return static_cast<Interface*>(out);
}

// The field equals the text, its terminating zero included.
template <std::size_t N>
bool fieldIs(const char* field, const char (&text)[N]) {
    // N counts the terminating zero: for "MORV" five bytes are compared, so "MORV X" fails at the
    // fifth. The field must be at least N bytes long.
    return std::memcmp(field, text, N) == 0;
}

bool expectedClass(mv::Factory2& factory) {
    mv::PClassInfo2 info;
    // Zeroed first so that a field the factory leaves unwritten reads as empty and fails the
    // comparison.
    std::memset(&info, 0, sizeof info);
    return factory.getClassInfo2(0, &info) == mv::kResultOk && mv::sameGuid(info.cid, tlvst::classId) &&
           fieldIs(info.category, "Audio Module Class") && fieldIs(info.name, "MORV TESK 1.0") &&
           fieldIs(info.subCategories, "Instrument|Sampler") && fieldIs(info.vendor, "MORV");
}

int acquireInstance(PluginRefs& refs) {
    void* out = nullptr;
    if (refs.factory2->createInstance(mv::tuid(tlvst::classId), mv::tuid(mv::Component::iid), &out) !=
            mv::kResultOk ||
        out == nullptr)
        return Kind::InstanceNotCreated;
    // Stored before initialize is called, so a failure there still leaves the component in the
    // refs.
    refs.component = static_cast<mv::Component*>(out);
    if (refs.component->initialize(nullptr) != mv::kResultOk) return Kind::InstanceInitFailed;
    // Set only after success, so the flag tells a component that was initialised from one that was
    // merely created.
    refs.initialized = true;
    refs.processor = query<mv::Processor>(refs.component);
    if (refs.processor == nullptr) return Kind::FacetsMissing;
    refs.controller = query<mv::Controller>(refs.component);
    if (refs.controller == nullptr || refs.controller->getParameterCount() != 4) return Kind::FacetsMissing;
    mv::BusInfo bus;
    std::memset(&bus, 0, sizeof bus);
    if (refs.component->getBusInfo(mv::kEvent, mv::kInput, 0, &bus) != mv::kResultOk || bus.channelCount < 1)
        return Kind::BusesMissing;
    // Cleared again so that the event bus's channel count cannot pass for the audio bus's. A call
    // that succeeds without filling the record leaves 0 channels and fails.
    std::memset(&bus, 0, sizeof bus);
    if (refs.component->getBusInfo(mv::kAudio, mv::kOutput, 0, &bus) != mv::kResultOk ||
        bus.channelCount != 2)
        return Kind::BusesMissing;
    return 0;
}

int acquireView(PluginRefs& refs) {
    refs.view = refs.controller->createView(mv::kEditorViewName);
    if (refs.view == nullptr || refs.view->isPlatformTypeSupported(mv::kPlatformTypeHWND) != mv::kResultOk)
        return Kind::EditorMissing;
    mv::ViewRect rect{};
    if (refs.view->getSize(&rect) != mv::kResultOk || rect.right < 1 || rect.bottom < 1)
        return Kind::EditorMissing;
    return 0;
}

// Attaches the editor to a hidden window, looks for its drop-ready mark and removes it again.
// No message is dispatched while the window exists.
int checkEditorWindow(mv::View& view) {
    // The window lacks WS_VISIBLE, so it never appears on screen, yet it gives the editor a real
    // parent handle.
    HWND window = CreateWindowExW(0, L"STATIC", L"MORV setup check", WS_POPUP, 0, 0, 940, 672, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return Kind::EditorWindowFailed;
    if (view.attached(window, mv::kPlatformTypeHWND) != mv::kResultOk) {
        DestroyWindow(window);
        return Kind::EditorWindowFailed;
    }
    // The mark has to be read while the editor is attached, before removed() is called.
    HWND editor = FindWindowExW(window, nullptr, L"STATIC", nullptr);
    const bool dropReady = editor != nullptr && GetPropW(editor, dropReadyProperty) != nullptr;
    // The view is detached before its parent goes, because DestroyWindow also destroys the child
    // windows.
    const mv::tresult removed = view.removed();
    DestroyWindow(window);
    return dropReady && removed == mv::kResultOk ? 0 : Kind::DropTargetMissing;
}

// Buses and format are settled first, then the component is activated, and processing starts last.
// Each flag is set only after its call succeeded, so refs records how far the start came.
int startAudio(PluginRefs& refs) {
    mv::SpeakerArrangement stereo = mv::speaker::kStereo;
    mv::ProcessSetup setup{mv::kRealtime, mv::kSample32, blockFrames, sampleRate};
    if (refs.processor->setBusArrangements(nullptr, 0, &stereo, 1) != mv::kResultOk ||
        refs.processor->setupProcessing(&setup) != mv::kResultOk ||
        refs.component->activateBus(mv::kEvent, mv::kInput, 0, 1) != mv::kResultOk ||
        refs.component->activateBus(mv::kAudio, mv::kOutput, 0, 1) != mv::kResultOk ||
        refs.component->setActive(1) != mv::kResultOk)
        return Kind::AudioSetupFailed;
    refs.active = true;
    if (refs.processor->setProcessing(1) != mv::kResultOk) return Kind::ProcessingRefused;
    refs.processing = true;
    return 0;
}

// Processes blocks until both channels respond, a sample is out of range, or time runs out.
int playNote(mv::Processor& processor) {
    float left[blockFrames];
    float right[blockFrames];
    float* channels[2] = {left, right};
    mv::AudioBusBuffers output{};
    output.numChannels = 2;
    output.silenceFlags = 0;
    output.channelBuffers32 = channels;
    Note note;
    mv::ProcessData data{};
    data.processMode = mv::kRealtime;
    data.symbolicSampleSize = mv::kSample32;
    data.numSamples = blockFrames;
    data.numInputs = 0;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputEvents = &note;

    const Clock::time_point start = Clock::now();
    float leftPeak = 0.0f;
    float rightPeak = 0.0f;
    for (;;) {
        // Cleared for each block so that samples left from the previous one cannot count as a
        // response.
        std::memset(left, 0, sizeof left);
        std::memset(right, 0, sizeof right);
        if (processor.process(&data) != mv::kResultOk) return Kind::ProcessFailed;
        // The note goes into the first block only; later blocks let it sound on without starting
        // it again.
        data.inputEvents = nullptr;
        for (mv::int32 i = 0; i < blockFrames; ++i) {
            const float l = std::fabs(left[i]);
            const float r = std::fabs(right[i]);
            // The finite test is needed besides the limit, since a NaN compares false with any
            // number and would slip through.
            if (!std::isfinite(l) || !std::isfinite(r) || l > sampleLimit || r > sampleLimit)
                return Kind::InvalidSamples;
            // Peaks carry over between blocks, so left and right may respond at different times. A
            // left peak of 0.2 with a right peak of 0.0005 keeps the loop going.
            if (l > leftPeak) leftPeak = l;
            if (r > rightPeak) rightPeak = r;
        }
        if (leftPeak > responsePeak && rightPeak > responsePeak) return 0;
        Sleep(4);
        // Checked after the block, so at least one block is processed and a response in the last
        // one still passes.
        if (Clock::now() - start >= timeLimit) return Kind::NoStereoResponse;
    }
}

int runSteps(mv::Factory* factory, PluginRefs& refs) {
    if (factory == nullptr || factory->countClasses() != 1) return Kind::FactoryClassCount;
    refs.factory2 = query<mv::Factory2>(factory);
    if (refs.factory2 == nullptr || !expectedClass(*refs.factory2)) return Kind::ClassIdentity;
    if (const int result = acquireInstance(refs); result != 0) return result;
    if (const int result = acquireView(refs); result != 0) return result;
    if (const int result = checkEditorWindow(*refs.view); result != 0) return result;
    if (const int result = startAudio(refs); result != 0) return result;
    return playNote(*refs.processor);
}

}  // namespace

// Being noexcept, it ends the process if a step lets an exception out; failures travel as return
// values.
int testFactory(mv::Factory* factory) noexcept {
    PluginRefs refs;  // released on every way out
    return runSteps(factory, refs);
}

}  // namespace probe
