// The engine's seams: what a test may watch or hold through a replaceable pointer. Declared here
// the same way as every folder's seams, a type and the pointer with what the product uses by
// default; the file that owns the call defines it. Only tests assign them
// (scripts/check-layout.sh refuses an assignment anywhere else).
#pragma once

#include <atomic>
#include <cstdint>

namespace tl {

// A test's view of the bars a render works on: `beforeBar` runs ahead of each bar's cancellation
// check, `barRendered` after the bar's grains, on whichever thread renders it. Default: none (null).
struct BarProbe {
    void (*beforeBar)(std::uint64_t generation);
    void (*barRendered)(std::uint64_t generation);
};
extern std::atomic<const BarProbe*> barProbe;

}  // namespace tl
