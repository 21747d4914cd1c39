// Runs a benchmark with the number of render threads given as its argument: the calling thread and
// threads - 1 helpers of the shared worker pool (1 measures the plain single-thread path).
#pragma once

#include <benchmark/benchmark.h>

#include <thread>

#include "engine/worker_pool.h"

class PoolThreads {
  public:
    explicit PoolThreads(const benchmark::State& state) : saved(tl::poolHelperLimit()) {
        tl::setPoolHelperLimit(static_cast<int>(state.range(0)) - 1);
    }
    ~PoolThreads() { tl::setPoolHelperLimit(saved); }
    PoolThreads(const PoolThreads&) = delete;
    PoolThreads& operator=(const PoolThreads&) = delete;

  private:
    tl::PoolLease lease;
    int saved;
};

// One thread, and every hardware thread.
inline void threadCounts(benchmark::internal::Benchmark* benchmark) {
    const auto all = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
    benchmark->ArgName("threads")->Arg(1);
    if (all > 1) benchmark->Arg(all);
}

// Every thread count from one to the hardware's.
inline void everyThreadCount(benchmark::internal::Benchmark* benchmark) {
    const auto all = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
    benchmark->ArgName("threads")->DenseRange(1, all);
}
