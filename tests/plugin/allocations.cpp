/*
 * Replaces the global new and delete operators, which all pass through allocate and deallocate.
 * The allocation count and the failure switch belong to one thread, so a test can watch or starve
 * its own code without disturbing others. The count of live blocks is shared, because a block may
 * be freed on another thread.
 */
#include "allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local std::uint64_t threadAllocations = 0;
thread_local bool threadFails = false;
std::atomic<std::int64_t> liveBlocks{0};

void* allocate(std::size_t size) {
    // Refused requests leave both counters unchanged.
    if (threadFails) throw std::bad_alloc();
    ++threadAllocations;
    // malloc may return null for zero bytes, which would look like exhausted memory, while
    // operator new must return a real pointer.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    liveBlocks.fetch_add(1);
    return block;
}

void deallocate(void* block) noexcept {
    if (block == nullptr) return;
    liveBlocks.fetch_sub(1);
    std::free(block);
}

}  // namespace

namespace allocations {
std::uint64_t madeByThisThread() {
    return threadAllocations;
}
std::int64_t live() {
    return liveBlocks.load();
}
void failOnThisThread(bool fail) {
    threadFails = fail;
}
}  // namespace allocations

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    deallocate(block);
}
void operator delete[](void* block) noexcept {
    deallocate(block);
}
void operator delete(void* block, std::size_t) noexcept {
    deallocate(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    deallocate(block);
}
