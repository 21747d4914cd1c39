// Counts the test program's heap allocations (the global operator new is replaced) and can make
// them fail on demand.
#pragma once

#include <cstdint>

namespace allocations {

// Allocations made so far by the calling thread.
std::uint64_t madeByThisThread();
// Blocks currently alive, over all threads.
std::int64_t live();
// While set, every allocation of the calling thread throws std::bad_alloc.
void failOnThisThread(bool fail);

}  // namespace allocations
