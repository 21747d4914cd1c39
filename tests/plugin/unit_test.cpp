// The unit's interface answers, lifetime, component side and saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "allocations.h"
#include "engine/engine.h"
#include "fakes.h"
#include "unit_fixture.h"

namespace {

// Calls a no-argument slot of an interface table directly, as a host does.
template <class Result>
Result callSlot(void* facet, int slot) {
    using Method = Result (*)(void*);
    // The first word of a facet points to its table of functions, and each function takes the
    // facet itself as its first argument.
    void** table = *static_cast<void***>(facet);
    return reinterpret_cast<Method>(table[slot])(facet);
}

// The one-argument form. Callers that pass nullptr must name Argument, because deduction would
// give the type of nullptr and not a pointer to a stream.
template <class Argument>
mv::tresult callSlot(void* facet, int slot, Argument argument) {
    using Method = mv::tresult (*)(void*, Argument);
    void** table = *static_cast<void***>(facet);
    return reinterpret_cast<Method>(table[slot])(facet, argument);
}

TEST_F(UnitTest, QueryInterfaceHandsOutOneFacetPerInterface) {
    struct Case {
        const mv::Guid* iid;
        void* facet;
    };
    // Object and Base are answered with the component facet, whichever facet is asked. A host can
    // therefore compare the Object pointers of two facets to learn whether they belong to the same
    // unit.
    const Case cases[] = {
        {&mv::Object::iid, component},      {&mv::Base::iid, component},
        {&mv::Component::iid, component},   {&mv::Processor::iid, processor},
        {&mv::Controller::iid, controller}, {&mv::ClockRequest::iid, static_cast<mv::ClockRequest*>(unit)},
    };
    // The facets lie at different addresses, so a pointer to one must not simply be cast to
    // another; queryInterface does the conversion.
    EXPECT_NE(static_cast<void*>(component), static_cast<void*>(processor));
    EXPECT_NE(static_cast<void*>(component), static_cast<void*>(controller));
    // Asked through any facet, every interface gives the same answer.
    for (mv::Object* through : {static_cast<mv::Object*>(component), static_cast<mv::Object*>(processor),
                                static_cast<mv::Object*>(controller)}) {
        for (const Case& c : cases) {
            void* out = nullptr;
            ASSERT_EQ(through->queryInterface(mv::tuid(*c.iid), &out), mv::kResultOk);
            EXPECT_EQ(out, c.facet) << mv::guidText(*c.iid).digits;
            // Each successful query added a reference, and without this release the count in
            // TearDown would not reach 0.
            static_cast<mv::Object*>(out)->release();
        }
    }
    for (const mv::Guid* refused : {&mv::Factory::iid, &mv::View::iid, &mv::Events::iid, &mv::Stream::iid}) {
        // Starts as a non-null pointer, so the null below must have been written by the refusing
        // call.
        void* out = &out;
        EXPECT_EQ(processor->queryInterface(mv::tuid(*refused), &out), mv::kNoInterface);
        EXPECT_EQ(out, nullptr);
    }
    void* out = &out;
    // A missing id counts as an unknown interface, while a missing place for the answer is an
    // argument error.
    EXPECT_EQ(controller->queryInterface(nullptr, &out), mv::kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(component->queryInterface(mv::tuid(mv::Component::iid), nullptr), mv::kInvalidArgument);
}

TEST_F(UnitTest, AllFacetsShareOneCount) {
    // The fixture holds the creation reference and one per facet.
    EXPECT_EQ(component->addRef(), 5u);
    EXPECT_EQ(processor->addRef(), 6u);
    EXPECT_EQ(controller->release(), 5u);
    EXPECT_EQ(static_cast<mv::ClockRequest*>(unit)->release(), 4u);
}

TEST_F(UnitTest, TableSlotsFollowTheStandardsOrder) {
    // Slots count from 0, and the first three hold queryInterface, addRef and release, so an
    // interface derived directly from these has its own first method at 3. Reading the raw table
    // reveals a virtual method declared in the wrong place; an ordinary call would follow the
    // mistake.
    EXPECT_EQ(callSlot<mv::uint32>(processor, 6), 0u);      // getLatencySamples
    EXPECT_EQ(callSlot<mv::uint32>(processor, 10), 4096u);  // getTailSamples, after process
    EXPECT_EQ(callSlot<mv::int32>(controller, 8), 4);       // getParameterCount
    EXPECT_EQ(callSlot<mv::uint32>(static_cast<mv::ClockRequest*>(unit), 3), 1092u);
    // IComponent and IEditController each reach their own setState and getState.
    EXPECT_EQ(callSlot<mv::Stream*>(component, 12, nullptr), mv::kInvalidArgument);
    // The result tells which method was reached: with a null stream the component's pair answers
    // kInvalidArgument and the controller's pair kNotImplemented.
    EXPECT_EQ(callSlot<mv::Stream*>(component, 13, nullptr), mv::kInvalidArgument);
    EXPECT_EQ(callSlot<mv::Stream*>(controller, 6, nullptr), mv::kNotImplemented);
    EXPECT_EQ(callSlot<mv::Stream*>(controller, 7, nullptr), mv::kNotImplemented);
    EXPECT_EQ(callSlot<mv::Stream*>(controller, 5, nullptr), mv::kResultOk);  // setComponentState
}

TEST_F(UnitTest, InitializeOnceUntilTerminated) {
    EXPECT_EQ(component->initialize(nullptr), mv::kResultOk);
    // Component and controller share one initialized state, so initializing through either blocks
    // the other, and terminating through either frees both.
    EXPECT_EQ(controller->initialize(nullptr), mv::kResultFalse);  // the same object
    EXPECT_EQ(component->initialize(nullptr), mv::kResultFalse);
    EXPECT_EQ(controller->terminate(), mv::kResultOk);
    EXPECT_EQ(controller->initialize(nullptr), mv::kResultOk);
    EXPECT_EQ(component->terminate(), mv::kResultOk);
}

TEST_F(UnitTest, TerminateAndDeactivationClearPreview) {
    engine().preview.store(1);
    // Activation must leave a running preview alone; of the two directions only switching off ends
    // it.
    EXPECT_EQ(component->setActive(1), mv::kResultOk);
    EXPECT_EQ(engine().preview.load(), 1);
    EXPECT_EQ(component->setActive(0), mv::kResultOk);
    EXPECT_EQ(engine().preview.load(), 0);
    engine().preview.store(1);
    // terminate succeeds here although this test never called initialize, and it clears the
    // preview all the same.
    EXPECT_EQ(component->terminate(), mv::kResultOk);
    EXPECT_EQ(engine().preview.load(), 0);
}

TEST_F(UnitTest, ActivationResetsPlaybackButNotTheResetRequest) {
    // The unary plus turns each lambda into a plain function pointer; without it the two would
    // have different types and could not share one list.
    for (auto change : {+[](UnitTest& t) { return t.component->setActive(1); },
                        +[](UnitTest& t) { return t.processor->setProcessing(0); }}) {
        // Every field is set to a used value before each change. Otherwise the second round would
        // pass on what the first had already cleared.
        engine().playback.position = 1234.0;
        engine().playback.heldCount = 3;
        engine().playback.fadeLevel = 1.0f;
        engine().playhead.store(0.5f);
        engine().resetRequested.store(0);
        EXPECT_EQ(change(*this), mv::kResultOk);
        EXPECT_EQ(engine().playback.position, 0.0);
        EXPECT_EQ(engine().playback.heldCount, 0);
        EXPECT_EQ(engine().playback.fadeLevel, 0.0f);
        EXPECT_EQ(engine().playhead.load(), -1.0f);
        // Still 0: the reset was carried out within the call and not left as a request.
        EXPECT_EQ(engine().resetRequested.load(), 0);
    }
}

TEST_F(UnitTest, FixedAnswers) {
    mv::TUID cid;
    // A non-zero fill, so the zeros below must come from the call, which clears the id even though
    // it answers kResultFalse.
    std::memset(cid, 0x5A, sizeof(cid));
    EXPECT_EQ(component->getControllerClassId(cid), mv::kResultFalse);
    for (char byte : cid) EXPECT_EQ(byte, 0);
    EXPECT_EQ(component->getControllerClassId(nullptr), mv::kInvalidArgument);
    EXPECT_EQ(component->setIoMode(mv::kAdvanced), mv::kResultOk);
    mv::RoutingInfo in{}, out{};
    EXPECT_EQ(component->getRoutingInfo(&in, &out), mv::kNotImplemented);
    EXPECT_EQ(processor->getLatencySamples(), 0u);
    EXPECT_EQ(processor->getTailSamples(), 4096u);
    EXPECT_EQ(static_cast<mv::ClockRequest*>(unit)->getProcessContextRequirements(), 1092u);
}

TEST_F(UnitTest, BusCountsAndInfo) {
    struct Case {
        mv::MediaType type;
        mv::BusDirection dir;
        mv::int32 count;
    };
    // The last row uses an unknown media type, which has a count of 0 and is not an error.
    for (const Case& c :
         {Case{mv::kAudio, mv::kOutput, 1}, Case{mv::kEvent, mv::kInput, 1}, Case{mv::kAudio, mv::kInput, 0},
          Case{mv::kEvent, mv::kOutput, 0}, Case{7, mv::kInput, 0}})
        EXPECT_EQ(component->getBusCount(c.type, c.dir), c.count) << c.type << "/" << c.dir;

    mv::BusInfo info;
    // Fills the struct with 0xCD so that any field the call leaves unset shows up in the checks.
    std::memset(&info, 0xCD, sizeof(info));
    ASSERT_EQ(component->getBusInfo(mv::kAudio, mv::kOutput, 0, &info), mv::kResultOk);
    EXPECT_EQ(info.mediaType, mv::kAudio);
    EXPECT_EQ(info.direction, mv::kOutput);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(std::u16string(info.name), u"MORV TESK 1.0 Stereo");
    // The conversion to a string stops at the first 0, so the rest of the 128 characters needs its
    // own check for leftovers of the fill.
    for (std::size_t i = std::u16string(info.name).size(); i < 128; ++i) EXPECT_EQ(info.name[i], 0);
    EXPECT_EQ(info.busType, mv::kMain);
    EXPECT_EQ(info.flags, mv::BusInfo::kDefaultActive);

    // Reuses the struct, so the shorter name and the other values must replace those of the audio
    // bus.
    ASSERT_EQ(component->getBusInfo(mv::kEvent, mv::kInput, 0, &info), mv::kResultOk);
    EXPECT_EQ(info.mediaType, mv::kEvent);
    EXPECT_EQ(info.direction, mv::kInput);
    EXPECT_EQ(info.channelCount, 16);
    EXPECT_EQ(std::u16string(info.name), u"MIDI In");
    EXPECT_EQ(info.flags, mv::BusInfo::kDefaultActive);

    // An index past the single bus and a direction without buses are refused alike, in agreement
    // with getBusCount.
    EXPECT_EQ(component->getBusInfo(mv::kAudio, mv::kOutput, 1, &info), mv::kInvalidArgument);
    EXPECT_EQ(component->getBusInfo(mv::kAudio, mv::kInput, 0, &info), mv::kInvalidArgument);
    EXPECT_EQ(component->getBusInfo(mv::kEvent, mv::kOutput, 0, &info), mv::kInvalidArgument);
    EXPECT_EQ(component->getBusInfo(mv::kAudio, mv::kOutput, 0, nullptr), mv::kInvalidArgument);
}

TEST_F(UnitTest, ActivateBus) {
    // Cleared first, so that a 1 seen later can only come from activateBus.
    engine().resetRequested.store(0);
    EXPECT_EQ(component->activateBus(mv::kEvent, mv::kInput, 0, 1), mv::kResultOk);
    EXPECT_EQ(engine().resetRequested.load(), 0);
    EXPECT_EQ(component->activateBus(mv::kEvent, mv::kInput, 0, 0), mv::kResultOk);
    EXPECT_EQ(engine().resetRequested.load(), 1);  // held notes would never see their note-off
    EXPECT_EQ(component->activateBus(mv::kAudio, mv::kOutput, 0, 0), mv::kResultOk);
    // Both activation and deactivation check the bus, so asking for one that does not exist is an
    // error even when the state would be harmless.
    EXPECT_EQ(component->activateBus(mv::kAudio, mv::kOutput, 1, 1), mv::kInvalidArgument);
    EXPECT_EQ(component->activateBus(mv::kAudio, mv::kInput, 0, 1), mv::kInvalidArgument);
    EXPECT_EQ(component->activateBus(mv::kEvent, mv::kOutput, 0, 1), mv::kInvalidArgument);
}

TEST_F(UnitTest, SavedStateRestoresIntoAnotherUnitByteForByte) {
    engine().mix.store(0.25);
    engine().output.store(0.5);
    engine().hostPlay.store(1.0);
    fakes::ByteStream saved;
    ASSERT_EQ(component->getState(&saved), mv::kResultOk);
    // The state takes at least 212 bytes and begins with the four characters XTL1.
    ASSERT_GE(saved.data.size(), 212u);
    EXPECT_EQ(std::string(saved.data.begin(), saved.data.begin() + 4), "XTL1");

    tlvst::Unit* other = new tlvst::Unit();
    void* out = nullptr;
    ASSERT_EQ(other->queryInterface(mv::tuid(mv::Component::iid), &out), mv::kResultOk);
    auto* otherComponent = static_cast<mv::Component*>(out);
    // Writing left the position at the end of the data; without the rewind setState would find
    // nothing to read.
    saved.position = 0;
    ASSERT_EQ(otherComponent->setState(&saved), mv::kResultOk);
    EXPECT_EQ(other->model().mix.load(), 0.25);
    EXPECT_EQ(other->model().output.load(), 0.5);
    EXPECT_EQ(other->model().hostPlay.load(), 1.0);
    fakes::ByteStream again;
    ASSERT_EQ(otherComponent->getState(&again), mv::kResultOk);
    // Comparing the whole second save also covers the saved fields that are not checked one by one
    // above.
    EXPECT_EQ(again.data, saved.data);
    otherComponent->release();
    EXPECT_EQ(other->release(), 0u);
}

TEST_F(UnitTest, StateFailuresAreResults) {
    EXPECT_EQ(component->setState(nullptr), mv::kInvalidArgument);
    EXPECT_EQ(component->getState(nullptr), mv::kInvalidArgument);

    fakes::ByteStream full;
    // 100 bytes is less than the 212 a state needs at least, so the stream refuses partway through
    // the save.
    full.writeLimit = 100;  // the host's stream refuses to grow
    EXPECT_EQ(component->getState(&full), mv::kResultFalse);

    // At 300 bytes it is longer than the smallest state, but it begins with BBBB instead of XTL1.
    fakes::ByteStream garbage(std::vector<std::uint8_t>(300, 0x42));
    const double mixBefore = engine().mix.load();
    EXPECT_EQ(component->setState(&garbage), mv::kResultFalse);
    // A refused state must leave the current settings in place.
    EXPECT_EQ(engine().mix.load(), mixBefore);

    fakes::ByteStream empty;
    EXPECT_EQ(component->setState(&empty), mv::kResultFalse);
}

TEST_F(UnitTest, StateExceptionsBecomeInternalError) {
    fakes::ByteStream saved;
    ASSERT_EQ(component->getState(&saved), mv::kResultOk);
    saved.position = 0;
    // Allocation fails only around the one call. The result is kept and checked afterwards,
    // because the test framework may allocate too. The exception must not leave setState, as a
    // host calling through the interface cannot be expected to catch it.
    allocations::failOnThisThread(true);
    const mv::tresult loaded = component->setState(&saved);
    allocations::failOnThisThread(false);
    EXPECT_EQ(loaded, mv::kInternalError);
}

TEST_F(UnitTest, FinalReleaseLetsGoOfTheHandler) {
    fakes::RecordingHandler handler;
    EXPECT_EQ(controller->setComponentHandler(&handler), mv::kResultOk);
    // The handler begins with one reference of its own, and each controller that stores it adds
    // one: 2 here, 3 with the second unit.
    EXPECT_EQ(handler.refs.load(), 2u);
    tlvst::Unit* other = new tlvst::Unit();
    void* out = nullptr;
    ASSERT_EQ(other->queryInterface(mv::tuid(mv::Controller::iid), &out), mv::kResultOk);
    auto* otherController = static_cast<mv::Controller*>(out);
    otherController->setComponentHandler(&handler);
    EXPECT_EQ(handler.refs.load(), 3u);
    otherController->release();
    // Releasing the facet leaves the unit alive; this last release destroys it and must give back
    // its reference to the handler.
    EXPECT_EQ(other->release(), 0u);
    EXPECT_EQ(handler.refs.load(), 2u);
    // terminate gives the handler back as well. It has to happen inside the test, because the
    // handler lives on this stack and would be gone by the time TearDown releases the unit.
    EXPECT_EQ(component->terminate(), mv::kResultOk);
    EXPECT_EQ(handler.refs.load(), 1u);
}

}  // namespace
