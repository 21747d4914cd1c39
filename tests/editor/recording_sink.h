// A ControlSink that writes down every call, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/control_sink.h"

// One list holds the calls of all four kinds, so a test can compare a gesture's whole order, such
// as "begin 3", "perform 3", "end 3".
class RecordingSink : public tl::ControlSink {
  public:
    void beginEdit(std::uint32_t id) noexcept override { calls.push_back("begin " + std::to_string(id)); }
    void performEdit(std::uint32_t id, double value) noexcept override {
        calls.push_back("perform " + std::to_string(id));
        values.push_back(value);
    }
    void endEdit(std::uint32_t id) noexcept override { calls.push_back("end " + std::to_string(id)); }
    void setDirty() noexcept override { calls.push_back("dirty"); }

    std::vector<std::string> calls;
    // The nth value belongs to the nth "perform" entry, not to the nth entry of calls.
    std::vector<double> values;  // of the performEdit calls
};
