// The unit's process call for one held note, the way a host drives it on its audio thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "plugin/mv/mv.h"
#include "plugin/unit.h"

namespace {

// Hands one note-on to the processor. The object lives on the stack of processBlock, so the
// reference counts are constant and release frees nothing.
class OneNote final : public mv::Events {
  public:
    mv::tresult queryInterface(const mv::TUID, void** obj) noexcept override {
        *obj = nullptr;
        return mv::kNoInterface;
    }
    mv::uint32 addRef() noexcept override { return 1; }
    mv::uint32 release() noexcept override { return 1; }
    // One event while pending is set, then none. processBlock clears it after the first block, so
    // the note stays held instead of being struck again in every block.
    mv::int32 getEventCount() noexcept override { return pending ? 1 : 0; }
    // The index is ignored because the count never exceeds 1.
    mv::tresult getEvent(mv::int32, mv::Event* e) noexcept override {
        e->type = mv::Event::kNoteOnEvent;
        e->noteOn.pitch = 60;
        e->noteOn.velocity = 0.8f;
        return mv::kResultOk;
    }
    mv::tresult addEvent(mv::Event*) noexcept override { return mv::kResultFalse; }

    bool pending = true;
};

template <mv::int32 SampleSize>
void processBlock(benchmark::State& state) {
    const auto frames = static_cast<mv::int32>(state.range(0));
    // Made with new and given up through the two release calls at the end, one for the queried
    // interface and one for this pointer.
    auto* unit = new tlvst::Unit();
    void* out = nullptr;
    unit->queryInterface(mv::tuid(mv::Processor::iid), &out);
    auto* processor = static_cast<mv::Processor*>(out);
    // A new unit has no loop until its first render is done. Waiting here keeps the measured
    // blocks from running without one.
    while (tl::viewSnapshot(unit->model()).loop == nullptr)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    using Sample = std::conditional_t<SampleSize == mv::kSample32, float, double>;
    std::vector<Sample> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    Sample* channels[2] = {left.data(), right.data()};
    mv::AudioBusBuffers bus{};
    bus.numChannels = 2;
    if constexpr (SampleSize == mv::kSample32)
        bus.channelBuffers32 = channels;
    else
        bus.channelBuffers64 = channels;
    OneNote events;
    mv::ProcessData data{};
    data.symbolicSampleSize = SampleSize;
    data.numSamples = frames;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputEvents = &events;
    for (auto _ : state) {
        processor->process(&data);
        events.pending = false;
        benchmark::DoNotOptimize(left.data());
    }
    // Items are frames: 1000 iterations of 512 frames count as 512 000 items.
    state.SetItemsProcessed(state.iterations() * frames);
    // The buffers are reused by each call, so the peak is that of the last block, left channel
    // alone.
    Sample peak = 0;
    for (Sample sample : left) peak = std::max(peak, std::abs(sample));
    state.counters["peak"] = static_cast<double>(peak);  // proves the note was playing
    processor->release();
    unit->release();
}

BENCHMARK(processBlock<mv::kSample32>)->Arg(256)->Arg(512);
BENCHMARK(processBlock<mv::kSample64>)->Arg(512);

}  // namespace
