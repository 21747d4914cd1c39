// The module's entry points and its class factory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "allocations.h"
#include "plugin/class_id.h"
#include "plugin/mv/mv.h"

// Calls the plug-in's exported functions in-process and checks the factory they hand out: its
// reference counts, interface queries, info records and instance creation. The fixture's tests get
// a fresh factory holding one reference, and the fixture's last release must bring it to zero, so
// a test has to give back each reference it takes. Out pointers and records are mostly filled with
// junk before a call, so that a result the factory forgot to write shows up. The failure tests
// switch allocation failure on around a single call.
extern "C" bool InitDll() noexcept;
extern "C" bool ExitDll() noexcept;
extern "C" mv::Object* GetPluginFactory() noexcept;

namespace {

// The bytes of `field` after its zero-terminated text are all zero.
template <std::size_t N>
bool zeroPadded(const char (&field)[N]) {
    // The first loop stops at the terminator and the second checks from there to the end. With N =
    // 4, the bytes M, O, 0, 0 stop at i = 2 and pass, while M, O, 0, 0xAB fail at i = 3.
    std::size_t i = 0;
    while (i < N && field[i] != '\0') ++i;
    for (; i < N; ++i)
        if (field[i] != '\0') return false;
    return true;
}

class FactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mv::Object* object = GetPluginFactory();
        ASSERT_NE(object, nullptr);
        // A downcast from the base interface without a query, so the count stays at the 1 that
        // GetPluginFactory gave.
        factory = static_cast<mv::Factory2*>(object);
    }
    void TearDown() override { EXPECT_EQ(factory->release(), 0u); }

    mv::Factory2* factory = nullptr;
};

TEST(ModuleEntry, InitAndExitSucceedAndEveryCallGivesANewFactory) {
    EXPECT_TRUE(InitDll());
    mv::Object* first = GetPluginFactory();
    mv::Object* second = GetPluginFactory();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two live factories must differ; a shared singleton would also spoil the counts below.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->addRef(), 2u);  // each starts at 1
    EXPECT_EQ(second->addRef(), 2u);
    EXPECT_EQ(first->release(), 1u);
    EXPECT_EQ(first->release(), 0u);
    EXPECT_EQ(second->release(), 1u);
    EXPECT_EQ(second->release(), 0u);
    EXPECT_TRUE(ExitDll());
}

TEST_F(FactoryTest, QueryInterfaceAnswers) {
    struct Case {
        const mv::Guid* iid;
        mv::tresult result;
    };
    const Case cases[] = {
        {&mv::Object::iid, mv::kResultOk},       {&mv::Factory::iid, mv::kResultOk},
        {&mv::Factory2::iid, mv::kResultOk},     {&mv::factory3Iid, mv::kNoInterface},
        {&mv::Component::iid, mv::kNoInterface}, {&tlvst::classId, mv::kNoInterface},
    };
    for (const Case& c : cases) {
        // Points at itself only to be non-null, so the null check after a refusal proves that the
        // factory cleared it.
        void* out = &out;
        EXPECT_EQ(factory->queryInterface(mv::tuid(*c.iid), &out), c.result) << mv::guidText(*c.iid).digits;
        if (c.result == mv::kResultOk) {
            // The three supported interfaces must all answer with the same address as the factory
            // itself.
            EXPECT_EQ(out, static_cast<void*>(factory));
            EXPECT_EQ(factory->release(), 1u);  // the answer carried one reference
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
    void* out = &out;
    EXPECT_EQ(factory->queryInterface(nullptr, &out), mv::kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->queryInterface(mv::tuid(mv::Object::iid), nullptr), mv::kInvalidArgument);
    // The count was 1 before the refusals, so 2 here means none of them leaked or dropped a
    // reference.
    EXPECT_EQ(factory->addRef(), 2u);  // no failed query changed the count
    EXPECT_EQ(factory->release(), 1u);
}

TEST_F(FactoryTest, Factory2QueryTakesTheCountFromOneToTwo) {
    void* out = nullptr;
    ASSERT_EQ(factory->queryInterface(mv::tuid(mv::Factory2::iid), &out), mv::kResultOk);
    EXPECT_EQ(static_cast<mv::Factory2*>(out)->release(), 1u);
}

TEST_F(FactoryTest, FactoryInfo) {
    mv::PFactoryInfo info;
    // Fills the record with non-zero bytes. Without this, zeroPadded could pass on memory that
    // merely happened to be zero, and a field left unwritten might go unnoticed.
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(factory->getFactoryInfo(&info), mv::kResultOk);
    EXPECT_STREQ(info.vendor, "MORV");
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, 0);
    EXPECT_TRUE(zeroPadded(info.vendor) && zeroPadded(info.url) && zeroPadded(info.email));
    EXPECT_EQ(factory->getFactoryInfo(nullptr), mv::kInvalidArgument);
}

TEST_F(FactoryTest, ClassInfo) {
    EXPECT_EQ(factory->countClasses(), 1);
    mv::PClassInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(factory->getClassInfo(0, &info), mv::kResultOk);
    EXPECT_TRUE(mv::sameGuid(info.cid, tlvst::classId));
    EXPECT_EQ(info.cardinality, 2147483647);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "MORV TESK 1.0");
    EXPECT_TRUE(zeroPadded(info.category) && zeroPadded(info.name));
    // With one class only index 0 is valid: 1 is the first index past the end, and -1 catches a
    // check that tests the upper bound alone.
    for (mv::int32 index : {1, -1, 2})
        EXPECT_EQ(factory->getClassInfo(index, &info), mv::kInvalidArgument) << index;
    EXPECT_EQ(factory->getClassInfo(0, nullptr), mv::kInvalidArgument);
}

TEST_F(FactoryTest, ClassInfo2) {
    mv::PClassInfo2 info;
    std::memset(&info, 0xAB, sizeof(info));
    ASSERT_EQ(factory->getClassInfo2(0, &info), mv::kResultOk);
    EXPECT_TRUE(mv::sameGuid(info.cid, tlvst::classId));
    EXPECT_EQ(info.cardinality, 2147483647);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "MORV TESK 1.0");
    EXPECT_EQ(info.classFlags, 0u);
    EXPECT_STREQ(info.subCategories, "Instrument|Sampler");
    EXPECT_STREQ(info.vendor, "MORV");
    EXPECT_STREQ(info.version, "1.0");
    EXPECT_STREQ(info.sdkVersion, "VST 3.7");
    // Follows the string checks, which have shown the text to be right; this covers the bytes
    // behind each terminator.
    EXPECT_TRUE(zeroPadded(info.category) && zeroPadded(info.name) && zeroPadded(info.subCategories) &&
                zeroPadded(info.vendor) && zeroPadded(info.version) && zeroPadded(info.sdkVersion));
    EXPECT_EQ(factory->getClassInfo2(1, &info), mv::kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(0, nullptr), mv::kInvalidArgument);
}

TEST_F(FactoryTest, CreateInstanceHandsOutTheRequestedFacet) {
    for (const mv::Guid* iid :
         {&mv::Component::iid, &mv::Processor::iid, &mv::Controller::iid, &mv::Object::iid}) {
        void* out = nullptr;
        ASSERT_EQ(factory->createInstance(mv::tuid(tlvst::classId), mv::tuid(*iid), &out), mv::kResultOk);
        ASSERT_NE(out, nullptr);
        auto* object = static_cast<mv::Object*>(out);
        // Asking the new object for the same interface again must give the same pointer. It also
        // raises the count from 1 to 2, which is why two releases follow.
        void* same = nullptr;
        ASSERT_EQ(object->queryInterface(mv::tuid(*iid), &same), mv::kResultOk);
        EXPECT_EQ(same, out);
        EXPECT_EQ(object->release(), 1u);  // the caller holds the only other reference
        EXPECT_EQ(object->release(), 0u);
    }
}

TEST_F(FactoryTest, CreateInstanceRefusals) {
    mv::Guid wrongClass = tlvst::classId;
    // Flips a single bit in the last element of data4, so a class ID comparison that stops early
    // would accept it.
    wrongClass.data4[7] ^= 0x80;
    {
        // Warm up process-wide state (the built-in source) so that the count below sees only units.
        void* out = nullptr;
        ASSERT_EQ(factory->createInstance(mv::tuid(tlvst::classId), mv::tuid(mv::Component::iid), &out),
                  mv::kResultOk);
        static_cast<mv::Object*>(out)->release();
    }
    // Taken after the warm-up unit is released; the calls below must bring the number of live
    // allocations back to exactly this value.
    const std::int64_t liveBefore = allocations::live();

    void* out = &out;
    EXPECT_EQ(factory->createInstance(mv::tuid(wrongClass), mv::tuid(mv::Component::iid), &out),
              mv::kResultFalse);
    EXPECT_EQ(out, nullptr);
    // Reset before each call, because the previous refusal has already set it to null.
    out = &out;
    EXPECT_EQ(factory->createInstance(nullptr, mv::tuid(mv::Component::iid), &out), mv::kResultFalse);
    EXPECT_EQ(out, nullptr);
    out = &out;
    // The class is right but the interface is not one a unit offers, so a unit built before the
    // query must be destroyed again. The live count at the end checks that.
    EXPECT_EQ(factory->createInstance(mv::tuid(tlvst::classId), mv::tuid(mv::View::iid), &out),
              mv::kNoInterface);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(factory->createInstance(mv::tuid(tlvst::classId), nullptr, &out), mv::kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->createInstance(mv::tuid(tlvst::classId), mv::tuid(mv::Component::iid), nullptr),
              mv::kInvalidArgument);
    EXPECT_EQ(allocations::live(), liveBefore) << "a refused unit was not destroyed";
}

TEST_F(FactoryTest, CreateInstanceTurnsAllocationFailureIntoInternalError) {
    void* out = &out;
    allocations::failOnThisThread(true);
    const mv::tresult result =
        factory->createInstance(mv::tuid(tlvst::classId), mv::tuid(mv::Component::iid), &out);
    // Switched off before the checks, as the test framework may itself allocate when it reports a
    // failure.
    allocations::failOnThisThread(false);
    EXPECT_EQ(result, mv::kInternalError);
    EXPECT_EQ(out, nullptr);
}

TEST(ModuleEntry, FactoryAllocationFailureGivesNull) {
    allocations::failOnThisThread(true);
    // The function is noexcept, so a bad_alloc that escaped it would end the process; null is the
    // only way to report the failure.
    mv::Object* factory = GetPluginFactory();
    allocations::failOnThisThread(false);
    EXPECT_EQ(factory, nullptr);
}

}  // namespace
