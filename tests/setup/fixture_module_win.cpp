// A small plug-in module that behaves like the instrument to a host, except for one fault chosen
// when it is built (FIXTURE_FAULT).
#include <windows.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "fixture_faults_win.h"
#include "plugin/class_id.h"
#include "plugin/mv/mv.h"

namespace {

// A compile-time constant, so each build contains one fault and `if constexpr` can choose the
// matching branch in process.
constexpr fixture::Fault fault = static_cast<fixture::Fault>(FIXTURE_FAULT);

// N includes the terminator, so "MORV" copies five bytes. The field must have room for N; nothing
// is cut off.
template <std::size_t N>
void copyText(char* field, const char (&text)[N]) {
    std::memcpy(field, text, N);
}

// The environment belongs to the process, so the host can still read a value after it has unloaded
// this module. A second report under the same name replaces the first.
void report(const wchar_t* name, const std::wstring& value) {
    SetEnvironmentVariableW(name, value.c_str());
}

// The reference count of every fixture object: one for its creator; the last release deletes it.
struct RefCount {
    // A plain number without locking, so references must not be taken and dropped on several
    // threads at once.
    mv::uint32 count = 1;

    mv::uint32 add() { return ++count; }
    template <class Object>
    mv::uint32 drop(Object* object) {
        // The remaining count is kept in a local because this object lies inside the one being
        // deleted, and `count` is gone after the delete. The concrete type is passed in so that
        // the right destructor runs.
        const mv::uint32 left = --count;
        if (left == 0) delete object;
        return left;
    }
};

// The view the host embeds: a plain child window in place of a real editor. Its state is the
// window handle, which attached sets and removed clears; releasing the view does not destroy the
// window, so removed has to come first.
class Editor final : public mv::View {
  public:
    // Offers no further interface and clears the result, so a host cannot go on with a stale
    // pointer.
    mv::tresult queryInterface(const mv::TUID, void** obj) noexcept override {
        if (obj != nullptr) *obj = nullptr;
        return mv::kNoInterface;
    }
    mv::uint32 addRef() noexcept override { return refs_.add(); }
    mv::uint32 release() noexcept override { return refs_.drop(this); }
    mv::tresult isPlatformTypeSupported(mv::FIDString type) noexcept override {
        return type != nullptr && std::strcmp(type, "HWND") == 0 ? mv::kResultTrue : mv::kResultFalse;
    }
    mv::tresult attached(void* parent, mv::FIDString) noexcept override {
        // Reported before the child window is created, so the host's window is described even when
        // the creation fails.
        describeParent(static_cast<HWND>(parent));
        // Both are system classes, so nothing has to be registered; only the class name tells the
        // faulty editor from the normal one.
        const wchar_t* windowClass = fault == fixture::OtherEditorClass ? L"BUTTON" : L"STATIC";
        window_ = CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 940, 672,
                                  static_cast<HWND>(parent), nullptr, nullptr, nullptr);
        if (window_ == nullptr) return mv::kResultFalse;
        // The property's value is the window's own handle, so a host can check both that it is
        // there and that it belongs to this window.
        if (fault != fixture::NoDropProperty) SetPropW(window_, L"MORV.TESK.DropReady.104", window_);
        return mv::kResultOk;
    }
    mv::tresult removed() noexcept override {
        // A call without a window, or a second call, does nothing and still succeeds. The property
        // is taken off while the window still exists.
        if (window_ != nullptr) {
            RemovePropW(window_, L"MORV.TESK.DropReady.104");
            DestroyWindow(window_);
        }
        window_ = nullptr;
        return mv::kResultOk;
    }
    mv::tresult onWheel(float) noexcept override { return mv::kResultFalse; }
    mv::tresult onKeyDown(mv::char16, mv::int16, mv::int16) noexcept override { return mv::kResultFalse; }
    mv::tresult onKeyUp(mv::char16, mv::int16, mv::int16) noexcept override { return mv::kResultFalse; }
    // The size agrees with the child window created in attached, except under EmptyView, where
    // width and height are both 0.
    mv::tresult getSize(mv::ViewRect* rect) noexcept override {
        if (rect == nullptr) return mv::kInvalidArgument;
        *rect = fault == fixture::EmptyView ? mv::ViewRect{0, 0, 0, 0} : mv::ViewRect{0, 0, 940, 672};
        return mv::kResultOk;
    }
    mv::tresult onSize(mv::ViewRect*) noexcept override { return mv::kResultFalse; }
    mv::tresult onFocus(mv::TBool) noexcept override { return mv::kResultOk; }
    mv::tresult setFrame(mv::PlugFrame*) noexcept override { return mv::kResultOk; }
    mv::tresult canResize() noexcept override { return mv::kResultFalse; }
    mv::tresult checkSizeConstraint(mv::ViewRect*) noexcept override { return mv::kResultOk; }

  private:
    // "<class>|<title>|<visible>|<style bits>|<width>x<height>|<owner>" of the host's window.
    static void describeParent(HWND parent) {
        wchar_t className[64] = {};
        wchar_t title[64] = {};
        GetClassNameW(parent, className, 63);
        GetWindowTextW(parent, title, 63);
        RECT rect{};
        GetWindowRect(parent, &rect);
        const LONG_PTR style = GetWindowLongPtrW(parent, GWL_STYLE);
        // The size field also carries the position: a window from (10, 20) to (950, 692) appears
        // as "940x672@10,20".
        report(fixture::parentVariable,
               std::wstring(className) + L"|" + title + L"|" +
                   (IsWindowVisible(parent) ? L"visible" : L"hidden") + L"|" +
                   ((style & WS_POPUP) != 0 ? L"popup" : L"not popup") + L"|" +
                   std::to_wstring(rect.right - rect.left) + L"x" + std::to_wstring(rect.bottom - rect.top) +
                   L"@" + std::to_wstring(rect.left) + L"," + std::to_wstring(rect.top) + L"|" +
                   (GetWindow(parent, GW_OWNER) == nullptr ? L"no owner" : L"owned"));
    }

    RefCount refs_;
    HWND window_ = nullptr;
};

// The standard event record followed by bytes the host must not touch.
struct GuardedEvent {
    // The fields read later lie inside these 48 bytes, at offsets 26 and 40. A host that copies a
    // longer record runs into `guard`, where the change can be seen.
    alignas(8) unsigned char record[48];
    unsigned char guard[40];
};

// One object plays component, processor and controller with a single reference count, so it lives
// until the references taken through all three are released. It accepts just the setup a correct
// host should ask for, counts the blocks it is given and puts its fault into the audio it returns.
class Unit final : public mv::Component, public mv::Processor, public mv::Controller {
  public:
    mv::tresult queryInterface(const mv::TUID interfaceId, void** obj) noexcept override {
        if (obj == nullptr) return mv::kInvalidArgument;
        *obj = nullptr;
        // Each base has its own address within the object, so the cast has to name the interface
        // asked for; a bare `this` stored in a void pointer would lead to the wrong functions. The
        // general mv::Object request is answered with the component part.
        if (mv::sameGuid(interfaceId, mv::Object::iid) || mv::sameGuid(interfaceId, mv::Component::iid))
            *obj = static_cast<mv::Component*>(this);
        else if (mv::sameGuid(interfaceId, mv::Processor::iid))
            *obj = static_cast<mv::Processor*>(this);
        else if (mv::sameGuid(interfaceId, mv::Controller::iid))
            *obj = static_cast<mv::Controller*>(this);
        else
            return mv::kNoInterface;
        // The pointer handed out is a new reference that the caller has to release.
        addRef();
        return mv::kResultOk;
    }
    mv::uint32 addRef() noexcept override { return refs_.add(); }
    mv::uint32 release() noexcept override { return refs_.drop(this); }

    mv::tresult initialize(mv::Object* context) noexcept override {
        // A null context is refused only under RefusesNullContext; any other build accepts it.
        return fault == fixture::RefusesNullContext && context == nullptr ? mv::kResultFalse : mv::kResultOk;
    }
    mv::tresult terminate() noexcept override { return mv::kResultOk; }
    mv::tresult getControllerClassId(mv::TUID) noexcept override { return mv::kResultFalse; }
    mv::tresult setIoMode(mv::IoMode) noexcept override { return mv::kResultOk; }
    mv::int32 getBusCount(mv::MediaType, mv::BusDirection) noexcept override { return 1; }
    mv::tresult getBusInfo(mv::MediaType type, mv::BusDirection, mv::int32,
                           mv::BusInfo* bus) noexcept override {
        if (bus == nullptr) return mv::kInvalidArgument;
        // Only the channel count is filled in, 2 for audio and 16 for the other media type; the
        // remaining fields keep what the caller put there.
        bus->channelCount = type == mv::kAudio ? 2 : 16;
        return mv::kResultOk;
    }
    mv::tresult getRoutingInfo(mv::RoutingInfo*, mv::RoutingInfo*) noexcept override {
        return mv::kNotImplemented;
    }
    mv::tresult activateBus(mv::MediaType, mv::BusDirection, mv::int32, mv::TBool) noexcept override {
        return mv::kResultOk;
    }
    mv::tresult setActive(mv::TBool) noexcept override { return mv::kResultOk; }
    mv::tresult setState(mv::Stream*) noexcept override { return mv::kResultOk; }
    mv::tresult getState(mv::Stream*) noexcept override { return mv::kResultOk; }

    mv::tresult setBusArrangements(mv::SpeakerArrangement*, mv::int32 numIns, mv::SpeakerArrangement* outputs,
                                   mv::int32 numOuts) noexcept override {
        // Accepts exactly no inputs and one stereo output, as an instrument has.
        return numIns == 0 && numOuts == 1 && outputs != nullptr && *outputs == mv::speaker::kStereo
                   ? mv::kResultOk
                   : mv::kResultFalse;
    }
    mv::tresult getBusArrangement(mv::BusDirection, mv::int32, mv::SpeakerArrangement*) noexcept override {
        return mv::kResultOk;
    }
    mv::tresult canProcessSampleSize(mv::int32) noexcept override { return mv::kResultOk; }
    mv::uint32 getLatencySamples() noexcept override { return 0; }
    mv::tresult setupProcessing(mv::ProcessSetup* setup) noexcept override {
        // Each value must match exactly: 48000 Hz, blocks of 256, 32-bit samples and realtime
        // mode. A host that prepares anything else is told so here instead of failing later in
        // process.
        return setup != nullptr && setup->sampleRate == 48000.0 && setup->maxSamplesPerBlock == 256 &&
                       setup->symbolicSampleSize == mv::kSample32 && setup->processMode == mv::kRealtime
                   ? mv::kResultOk
                   : mv::kInvalidArgument;
    }
    mv::tresult setProcessing(mv::TBool) noexcept override { return mv::kResultOk; }
    mv::tresult process(mv::ProcessData* data) noexcept override {
        // Counted and reported before the arguments are checked, so a malformed call shows up in
        // the number of blocks too.
        ++blocks_;
        report(fixture::blocksVariable, std::to_wstring(blocks_));
        if (data == nullptr || data->numOutputs != 1 || data->outputs == nullptr ||
            data->outputs[0].numChannels != 2 || data->numSamples != 256)
            return mv::kInvalidArgument;
        readEvents(data->inputEvents);
        // The buffers are not cleared here: samples not set below keep what the host left in them,
        // so silence depends on the host.
        float* left = data->outputs[0].channelBuffers32[0];
        float* right = data->outputs[0].channelBuffers32[1];
        if constexpr (fault == fixture::CrashesInProcess) {
            volatile float* nowhere = nullptr;
            *nowhere = 1.0f;
        }
        if constexpr (fault == fixture::LeftOnly) {
            // The right channel is never written, so only one side responds however many blocks
            // are run.
            left[7] = 0.5f;
        } else if constexpr (fault == fixture::LoudSample || fault == fixture::NaNSample) {
            // Both channels respond from the first block, one of them very quietly, so the bad
            // sample is what sets this build apart. It comes once, in the third block at index
            // 200: either 1.002, just above 1.0, or not a number.
            left[3] = 0.2f;
            right[3] = 0.0004f;
            if (blocks_ == 3) right[200] = fault == fixture::LoudSample ? 1.002f : std::nanf("");
        } else {
            // The left channel once in the second block, the right one from the tenth on.
            if (blocks_ == 2) left[5] = -0.5f;
            // Other faults share this late pattern with LateResponse: block 1 is silent, block 2
            // sounds on the left, and the right follows in block 10. A host that stops before the
            // tenth block would miss the right channel.
            if (blocks_ >= 10) right[9] = 0.25f;
        }
        return mv::kResultOk;
    }
    mv::uint32 getTailSamples() noexcept override { return 0; }

    mv::tresult setComponentState(mv::Stream*) noexcept override { return mv::kResultOk; }
    mv::int32 getParameterCount() noexcept override { return fault == fixture::FiveParameters ? 5 : 4; }
    mv::tresult getParameterInfo(mv::int32, mv::ParameterInfo*) noexcept override { return mv::kResultOk; }
    mv::tresult getParamStringByValue(mv::ParamID, mv::ParamValue, mv::TChar*) noexcept override {
        return mv::kResultOk;
    }
    mv::tresult getParamValueByString(mv::ParamID, mv::TChar*, mv::ParamValue*) noexcept override {
        return mv::kResultOk;
    }
    mv::ParamValue normalizedParamToPlain(mv::ParamID, mv::ParamValue value) noexcept override {
        return value;
    }
    mv::ParamValue plainParamToNormalized(mv::ParamID, mv::ParamValue value) noexcept override {
        return value;
    }
    mv::ParamValue getParamNormalized(mv::ParamID) noexcept override { return 0.0; }
    mv::tresult setParamNormalized(mv::ParamID, mv::ParamValue) noexcept override { return mv::kResultOk; }
    mv::tresult setComponentHandler(mv::ComponentHandler*) noexcept override { return mv::kResultOk; }
    // Answers only to the name "editor". The new view starts with one reference, which passes to
    // the caller.
    mv::View* createView(mv::FIDString name) noexcept override {
        return name != nullptr && std::strcmp(name, "editor") == 0 ? new Editor : nullptr;
    }

  private:
    // Reports each block's events as "<count>:<pitch>/<id>" and whether the guard bytes survived.
    void readEvents(mv::Events* events) {
        // The first block starts a new text and later ones append to the variable, each entry
        // ending in a blank. One event with pitch 60 and id 7, then a block whose list is empty
        // and refuses the read, gives "1:60/7 0:? ".
        std::wstring seen = blocks_ == 1 ? L"" : eventsSoFar();
        if (events == nullptr) {
            seen += L"-";
        } else {
            GuardedEvent event;
            // The known pattern covers record and guard, so any guard byte that differs afterwards
            // was written by the host.
            std::memset(&event, 0x77, sizeof event);
            const mv::int32 count = events->getEventCount();
            // Asks for event 0 even when the count is 0, which shows whether the host refuses an
            // index out of range.
            const bool read = events->getEvent(0, reinterpret_cast<mv::Event*>(&event)) == mv::kResultOk;
            bool guarded = true;
            // A single changed byte is enough to add "!" to the entry.
            for (unsigned char byte : event.guard) guarded = guarded && byte == 0x77;
            mv::int16 pitch = 0;
            mv::int32 id = 0;
            // The fields are copied out of raw bytes by offset, so the check relies on the binary
            // layout the host wrote and not on the declaration of mv::Event.
            std::memcpy(&pitch, event.record + 26, sizeof pitch);
            std::memcpy(&id, event.record + 40, sizeof id);
            seen += std::to_wstring(count) + L":" +
                    (read ? std::to_wstring(pitch) + L"/" + std::to_wstring(id) : L"?") +
                    (guarded ? L"" : L"!");
        }
        report(fixture::eventsVariable, seen + L" ");
    }
    static std::wstring eventsSoFar() {
        // Zeroed first, so a variable that does not exist reads as an empty text.
        wchar_t text[512] = {};
        GetEnvironmentVariableW(fixture::eventsVariable, text, 511);
        return text;
    }

    RefCount refs_;
    int blocks_ = 0;
};

// The object the host gets first: it describes the one class and creates Unit objects. The faults
// here concern the description, not the audio.
class Factory final : public mv::Factory2 {
  public:
    mv::tresult queryInterface(const mv::TUID interfaceId, void** obj) noexcept override {
        if (obj == nullptr) return mv::kInvalidArgument;
        *obj = nullptr;
        // One pointer serves all three ids, because the interfaces extend one another in a single
        // line, unlike those of Unit.
        if (!mv::sameGuid(interfaceId, mv::Object::iid) && !mv::sameGuid(interfaceId, mv::Factory::iid) &&
            !mv::sameGuid(interfaceId, mv::Factory2::iid))
            return mv::kNoInterface;
        *obj = this;
        addRef();
        return mv::kResultOk;
    }
    mv::uint32 addRef() noexcept override { return refs_.add(); }
    mv::uint32 release() noexcept override { return refs_.drop(this); }
    mv::tresult getFactoryInfo(mv::PFactoryInfo* info) noexcept override {
        if (info == nullptr) return mv::kInvalidArgument;
        // Clears the whole record, so the fields not set here read as empty.
        std::memset(info, 0, sizeof *info);
        copyText(info->vendor, "MORV");
        return mv::kResultOk;
    }
    // The second class exists only in this number; getClassInfo2 still refuses index 1.
    mv::int32 countClasses() noexcept override { return fault == fixture::TwoClasses ? 2 : 1; }
    mv::tresult getClassInfo(mv::int32, mv::PClassInfo*) noexcept override { return mv::kResultOk; }
    mv::tresult getClassInfo2(mv::int32 index, mv::PClassInfo2* info) noexcept override {
        // Only index 0 is described. The fields set below are the only ones written, so the others
        // keep the caller's contents.
        if (index != 0 || info == nullptr) return mv::kInvalidArgument;
        // The class id is raw bytes, copied to the full size of the field without a terminator.
        std::memcpy(info->cid, &tlvst::classId, sizeof info->cid);
        copyText(info->category, "Audio Module Class");
        copyText(info->name, "MORV TESK 1.0");
        copyText(info->subCategories, "Instrument|Sampler");
        // The single blank at the end is the whole fault: it is found only by a host that compares
        // the vendor exactly, without trimming.
        if (fault == fixture::VendorWithBlank)
            copyText(info->vendor, "MORV ");
        else
            copyText(info->vendor, "MORV");
        return mv::kResultOk;
    }
    mv::tresult createInstance(mv::FIDString cid, mv::FIDString interfaceId, void** obj) noexcept override {
        if (obj == nullptr) return mv::kInvalidArgument;
        *obj = nullptr;
        // `cid` is typed as a string but holds the raw id, so it is compared as an id and not as
        // text.
        if (!mv::sameGuid(cid, tlvst::classId)) return mv::kResultFalse;
        Unit* unit = new Unit;
        const mv::tresult result = unit->queryInterface(interfaceId, obj);
        // Gives up the creator's reference. After a successful query the count goes 1, 2, 1 and
        // the caller owns the object; after a refused interface it goes from 1 to 0 and the object
        // is deleted here.
        unit->release();
        return result;
    }

  private:
    RefCount refs_;
};

}  // namespace

extern "C" __declspec(dllexport) bool InitDll() noexcept {
    return fault != fixture::InitFails;
}

// The call is recorded before the result is chosen, so the host's clean-up can be confirmed even
// in the build where it reports failure.
extern "C" __declspec(dllexport) bool ExitDll() noexcept {
    report(fixture::exitCalledVariable, L"1");
    return fault != fixture::ExitFails;
}

#if FIXTURE_FAULT != 1  // fixture::TwoExports
// Compared as a bare number above, since the preprocessor does not know enumerators; in that one
// build the export is absent. Elsewhere each call makes a new factory whose first reference
// belongs to the caller.
extern "C" __declspec(dllexport) mv::Object* GetPluginFactory() noexcept {
    return new Factory;
}
#endif
