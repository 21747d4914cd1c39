// A freshly created unit with its interface facets, released at the end of each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/engine.h"
#include "plugin/mv/mv.h"
#include "plugin/unit.h"

// Gives each test a new unit with pointers to three of its interfaces, and takes all references
// back afterwards. Every successful query adds a reference, so a test starts with four: one from
// creation and three from query. TearDown releases those three first and expects the last release
// to return 0, so a test that leaves the count unbalanced fails there. The engine is reached
// through the unit and must not be used once the unit is gone.
class UnitTest : public ::testing::Test {
  public:
    void SetUp() override {
        unit = new tlvst::Unit();
        component = query<mv::Component>();
        processor = query<mv::Processor>();
        controller = query<mv::Controller>();
    }
    void TearDown() override {
        component->release();
        processor->release();
        controller->release();
        EXPECT_EQ(unit->release(), 0u);
    }

    template <class Interface>
    Interface* query() {
        void* out = nullptr;
        EXPECT_EQ(unit->queryInterface(mv::tuid(Interface::iid), &out), mv::kResultOk);
        return static_cast<Interface*>(out);
    }

    tl::Engine& engine() { return unit->model(); }

    // Waits until the render worker has published the first loop.
    bool waitForLoop(std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // Looks before it sleeps, so a loop that is already there costs no wait.
            if (tl::viewSnapshot(engine()).loop != nullptr) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    tlvst::Unit* unit = nullptr;
    mv::Component* component = nullptr;
    mv::Processor* processor = nullptr;
    mv::Controller* controller = nullptr;
};
