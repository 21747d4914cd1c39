// The test host's event list and the order in which it gives back what it acquired.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/plugin_refs.h"
#include "setup/probe_note.h"

namespace {

// Both addRef and release answer 1, so the number is no running count: a counting object would go
// up and then down. The note lives on the stack and ends with its scope, whatever the callers
// release.
TEST(Note, AnswersOneNoteOnAndNothingElse) {
    probe::Note note;
    EXPECT_EQ(note.getEventCount(), 1);
    EXPECT_EQ(note.addRef(), 1u);
    EXPECT_EQ(note.release(), 1u);
    // Starting from a non-null pointer lets the test see that a refused query clears it. A caller
    // that ignores the result then finds null instead of a stale address.
    void* out = &note;
    EXPECT_EQ(note.queryInterface(mv::tuid(mv::Events::iid), &out), mv::kNoInterface);
    EXPECT_EQ(out, nullptr);
    // With no place to store a pointer, the query must still return its refusal and not write
    // through null.
    EXPECT_EQ(note.queryInterface(mv::tuid(mv::Events::iid), nullptr), mv::kNoInterface);
    mv::Event added{};
    EXPECT_EQ(note.addEvent(&added), mv::kResultFalse);
    // Index 0 is the valid one, so only the null record can bring about this error. Other indices
    // give kResultFalse instead, as tested further down.
    EXPECT_EQ(note.getEvent(0, nullptr), mv::kInvalidArgument);
}

TEST(Note, FillsOnlyTheStandardRecord) {
    probe::Note note;
    mv::Event event;
    // The fill pattern marks every byte as untouched. A field that getEvent forgot to set would
    // show up as 0xCD bytes, where a zeroed record would hide the omission in the fields expected
    // to be 0.
    std::memset(static_cast<void*>(&event), 0xCD, sizeof event);
    ASSERT_EQ(note.getEvent(0, &event), mv::kResultOk);
    EXPECT_EQ(event.busIndex, 0);
    EXPECT_EQ(event.sampleOffset, 0);
    EXPECT_EQ(event.ppqPosition, 0.0);
    EXPECT_EQ(event.flags, 0);
    EXPECT_EQ(event.type, mv::Event::kNoteOnEvent);
    EXPECT_EQ(event.noteOn.channel, 0);
    EXPECT_EQ(event.noteOn.pitch, 60);
    EXPECT_EQ(event.noteOn.tuning, 0.0f);
    // EXPECT_EQ compares floats exactly, so the f suffix matters: the float nearest 0.8 differs
    // from the double 0.8, and comparing with the double would fail.
    EXPECT_EQ(event.noteOn.velocity, 0.8f);
    EXPECT_EQ(event.noteOn.length, 0);
    EXPECT_EQ(event.noteOn.noteId, 5);
    const auto* raw = reinterpret_cast<const unsigned char*>(&event);
    // The checks by field name do not reach these bytes. From 44 up to the standard size they must
    // have been cleared, not left at 0xCD, so the caller gets no leftovers inside the record.
    for (std::size_t i = 44; i < mv::standardEventSize; ++i) EXPECT_EQ(raw[i], 0) << i;
    // Whatever lies past the standard record belongs to the caller and stays as it was.
    for (std::size_t i = mv::standardEventSize; i < sizeof event; ++i) EXPECT_EQ(raw[i], 0xCD) << i;
}

TEST(Note, OtherIndicesLeaveTheRecordAlone) {
    probe::Note note;
    // With a count of one, 1 is the first index past the end, 2 lies further out and -1 is below
    // the start. Testing only for index >= count would let -1 through.
    for (mv::int32 index : {1, -1, 2}) {
        mv::Event event;
        std::memset(static_cast<void*>(&event), 0xAB, sizeof event);
        EXPECT_EQ(note.getEvent(index, &event), mv::kResultFalse);
        const auto* raw = reinterpret_cast<const unsigned char*>(&event);
        // ASSERT leaves the test at the first changed byte, where EXPECT would report up to a
        // whole record of failures.
        for (std::size_t i = 0; i < sizeof event; ++i) ASSERT_EQ(raw[i], 0xAB);
    }
}

// One object standing in for every facet; the calls the teardown makes do nothing here.
class Recorder : public mv::Factory2,
                 public mv::Component,
                 public mv::Processor,
                 public mv::Controller,
                 public mv::View {
  public:
    // Object, shared by all facets.
    mv::tresult queryInterface(const mv::TUID, void**) noexcept override { return mv::kNoInterface; }
    // The fixed answers keep no count, and release deletes nothing. That is required here, since
    // the tests create these objects on the stack.
    mv::uint32 addRef() noexcept override { return 2; }
    mv::uint32 release() noexcept override { return 0; }

    mv::tresult getFactoryInfo(mv::PFactoryInfo*) noexcept override { return 0; }
    mv::int32 countClasses() noexcept override { return 1; }
    mv::tresult getClassInfo(mv::int32, mv::PClassInfo*) noexcept override { return 0; }
    mv::tresult createInstance(mv::FIDString, mv::FIDString, void**) noexcept override { return 0; }
    mv::tresult getClassInfo2(mv::int32, mv::PClassInfo2*) noexcept override { return 0; }

    mv::tresult initialize(mv::Object*) noexcept override { return 0; }
    mv::tresult terminate() noexcept override { return 0; }
    mv::tresult getControllerClassId(mv::TUID) noexcept override { return 0; }
    mv::tresult setIoMode(mv::IoMode) noexcept override { return 0; }
    mv::int32 getBusCount(mv::MediaType, mv::BusDirection) noexcept override { return 0; }
    mv::tresult getBusInfo(mv::MediaType, mv::BusDirection, mv::int32, mv::BusInfo*) noexcept override {
        return 0;
    }
    mv::tresult getRoutingInfo(mv::RoutingInfo*, mv::RoutingInfo*) noexcept override { return 0; }
    mv::tresult activateBus(mv::MediaType, mv::BusDirection, mv::int32, mv::TBool) noexcept override {
        return 0;
    }
    mv::tresult setActive(mv::TBool) noexcept override { return 0; }
    mv::tresult setState(mv::Stream*) noexcept override { return 0; }
    mv::tresult getState(mv::Stream*) noexcept override { return 0; }

    mv::tresult setBusArrangements(mv::SpeakerArrangement*, mv::int32, mv::SpeakerArrangement*,
                                   mv::int32) noexcept override {
        return 0;
    }
    mv::tresult getBusArrangement(mv::BusDirection, mv::int32, mv::SpeakerArrangement*) noexcept override {
        return 0;
    }
    mv::tresult canProcessSampleSize(mv::int32) noexcept override { return 0; }
    mv::uint32 getLatencySamples() noexcept override { return 0; }
    mv::tresult setupProcessing(mv::ProcessSetup*) noexcept override { return 0; }
    mv::tresult setProcessing(mv::TBool) noexcept override { return 0; }
    mv::tresult process(mv::ProcessData*) noexcept override { return 0; }
    mv::uint32 getTailSamples() noexcept override { return 0; }

    mv::tresult setComponentState(mv::Stream*) noexcept override { return 0; }
    mv::int32 getParameterCount() noexcept override { return 4; }
    mv::tresult getParameterInfo(mv::int32, mv::ParameterInfo*) noexcept override { return 0; }
    mv::tresult getParamStringByValue(mv::ParamID, mv::ParamValue, mv::TChar*) noexcept override { return 0; }
    mv::tresult getParamValueByString(mv::ParamID, mv::TChar*, mv::ParamValue*) noexcept override {
        return 0;
    }
    mv::ParamValue normalizedParamToPlain(mv::ParamID, mv::ParamValue) noexcept override { return 0; }
    mv::ParamValue plainParamToNormalized(mv::ParamID, mv::ParamValue) noexcept override { return 0; }
    mv::ParamValue getParamNormalized(mv::ParamID) noexcept override { return 0; }
    mv::tresult setParamNormalized(mv::ParamID, mv::ParamValue) noexcept override { return 0; }
    mv::tresult setComponentHandler(mv::ComponentHandler*) noexcept override { return 0; }
    mv::View* createView(mv::FIDString) noexcept override { return nullptr; }

    mv::tresult isPlatformTypeSupported(mv::FIDString) noexcept override { return 0; }
    mv::tresult attached(void*, mv::FIDString) noexcept override { return 0; }
    mv::tresult removed() noexcept override { return 0; }
    mv::tresult onWheel(float) noexcept override { return 0; }
    mv::tresult onKeyDown(mv::char16, mv::int16, mv::int16) noexcept override { return 0; }
    mv::tresult onKeyUp(mv::char16, mv::int16, mv::int16) noexcept override { return 0; }
    mv::tresult getSize(mv::ViewRect*) noexcept override { return 0; }
    mv::tresult onSize(mv::ViewRect*) noexcept override { return 0; }
    mv::tresult onFocus(mv::TBool) noexcept override { return 0; }
    mv::tresult setFrame(mv::PlugFrame*) noexcept override { return 0; }
    mv::tresult canResize() noexcept override { return 0; }
    mv::tresult checkSizeConstraint(mv::ViewRect*) noexcept override { return 0; }
};

// One shared log across five separate objects, each naming itself.
class Named : public Recorder {
  public:
    // The log is held by reference, so it must be declared before the objects that write to it and
    // outlive them.
    Named(std::vector<std::string>& shared, std::string name) : shared_(shared), name_(std::move(name)) {}
    // One override answers for the release of all five base interfaces, so the entry carries the
    // same name whichever facet pointer the call comes through.
    mv::uint32 release() noexcept override {
        shared_.push_back(name_ + ".release");
        return 0;
    }
    mv::tresult terminate() noexcept override {
        shared_.push_back(name_ + ".terminate");
        return 0;
    }
    // The state goes into the entry as a number, giving "component.setActive(0)". A call with the
    // wrong state would therefore fail the comparison, not just a missing call.
    mv::tresult setActive(mv::TBool state) noexcept override {
        shared_.push_back(name_ + ".setActive(" + std::to_string(state) + ")");
        return 0;
    }
    mv::tresult setProcessing(mv::TBool state) noexcept override {
        shared_.push_back(name_ + ".setProcessing(" + std::to_string(state) + ")");
        return 0;
    }

  private:
    std::vector<std::string>& shared_;
    std::string name_;
};

// The rows fill this by position. The first five flags choose which pointers are handed over, the
// next three describe how far the plug-in had been started, and expected lists the calls in exact
// order.
struct TeardownCase {
    bool factory, component, processor, controller, view, initialized, active, processing;
    std::vector<std::string> expected;
};

TEST(PluginRefs, TearsDownTheViewFirstThenInReverse) {
    // Each row drops some of the state. Without processing, setProcessing(0) disappears but
    // setActive(0) stays; without initialized, the component is released with no terminate. The
    // controller is only released, never terminated, even in the full case. The last row holds
    // nothing and must log nothing.
    const TeardownCase cases[] = {
        {true,
         true,
         true,
         true,
         true,
         true,
         true,
         true,
         {"view.release", "processor.setProcessing(0)", "component.setActive(0)", "controller.release",
          "processor.release", "component.terminate", "component.release", "factory.release"}},
        {true,
         true,
         true,
         true,
         true,
         true,
         true,
         false,
         {"view.release", "component.setActive(0)", "controller.release", "processor.release",
          "component.terminate", "component.release", "factory.release"}},
        {true,
         true,
         true,
         false,
         false,
         true,
         false,
         false,
         {"processor.release", "component.terminate", "component.release", "factory.release"}},
        {true, true, false, false, false, false, false, false, {"component.release", "factory.release"}},
        {true, false, false, false, false, false, false, false, {"factory.release"}},
        {false, false, false, false, false, false, false, false, {}},
    };
    for (const TeardownCase& c : cases) {
        // A fresh log for each case keeps earlier calls out of the comparison.
        std::vector<std::string> log;
        Named factory(log, "factory"), component(log, "component"), processor(log, "processor"),
            controller(log, "controller"), view(log, "view");
        {
            // The inner block ends the life of refs before the log is compared, so its destructor
            // makes the calls under test. The five objects are declared outside it because they
            // must still exist at that point.
            probe::PluginRefs refs;
            // The pointers are assigned without addRef, and each one set is released once: refs
            // takes over a reference the caller already holds. Those not assigned must start as
            // null, or the smaller cases would call through garbage.
            if (c.factory) refs.factory2 = &factory;
            if (c.component) refs.component = &component;
            if (c.processor) refs.processor = &processor;
            if (c.controller) refs.controller = &controller;
            if (c.view) refs.view = &view;
            // No initialize or setActive call is made here, so these flags are all the teardown
            // has to tell which steps need undoing.
            refs.initialized = c.initialized;
            refs.active = c.active;
            refs.processing = c.processing;
        }
        EXPECT_EQ(log, c.expected);
    }
}

// The explicit tearDown is followed by the destructor at the end of the block. Comparing the log
// inside the block shows that the first call did the work; the size of 2 afterwards shows that the
// second added nothing. A repeat would release the component twice.
TEST(PluginRefs, TearsDownOnlyOnce) {
    std::vector<std::string> log;
    Named component(log, "component");
    {
        probe::PluginRefs refs;
        refs.component = &component;
        refs.initialized = true;
        refs.tearDown();
        EXPECT_EQ(log, (std::vector<std::string>{"component.terminate", "component.release"}));
    }
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace
