// The buffers and lists of one process call, as a host passes them.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "fakes.h"
#include "plugin/mv/mv.h"

// One stereo block of 32- or 64-bit buffers with everything a process call needs.
struct Block {
    // Fills all four buffers with 7 whatever the sample size, so that a frame process wrote, even
    // with silence, differs from one it left alone. The context is not attached here; a test that
    // needs it sets data.processContext.
    explicit Block(mv::int32 frames, mv::int32 sampleSize = mv::kSample32)
        : left32(static_cast<std::size_t>(frames), 7.0f),
          right32(static_cast<std::size_t>(frames), 7.0f),
          left64(static_cast<std::size_t>(frames), 7.0),
          right64(static_cast<std::size_t>(frames), 7.0) {
        // The third entry stays null, for the test that claims three channels.
        channels32 = {left32.data(), right32.data(), nullptr};
        channels64 = {left64.data(), right64.data(), nullptr};
        bus.numChannels = 2;
        // One bit per channel, 1 | 2 = 3: both start marked silent, so clearing them is visible.
        bus.silenceFlags = 3;
        if (sampleSize == mv::kSample32)
            bus.channelBuffers32 = channels32.data();
        else
            bus.channelBuffers64 = channels64.data();
        data.processMode = mv::kRealtime;
        data.symbolicSampleSize = sampleSize;
        data.numSamples = frames;
        data.numOutputs = 1;
        // From here data points into this object, so a copy of a Block would still refer to the
        // original's bus and lists.
        data.outputs = &bus;
        data.inputEvents = &events;
        data.inputParameterChanges = &changes;
    }

    // Exact comparison works because 7 has an exact value in both widths. The buffers of the
    // unused width are checked too.
    bool untouched() const {
        for (std::size_t i = 0; i < left32.size(); ++i)
            if (left32[i] != 7.0f || right32[i] != 7.0f || left64[i] != 7.0 || right64[i] != 7.0)
                return false;
        return bus.silenceFlags == 3;
    }

    std::vector<float> left32, right32;
    std::vector<double> left64, right64;
    std::array<float*, 3> channels32{};
    std::array<double*, 3> channels64{};
    mv::AudioBusBuffers bus{};
    fakes::EventList events;
    fakes::ParamChanges changes;
    mv::ProcessContext context{};
    mv::ProcessData data{};
};
