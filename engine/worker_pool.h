// The helper threads that every engine of the process shares for its renders.
//
// The pool holds at most one thread fewer than the hardware has. It runs only while at least one
// PoolLease exists (every engine holds one): its threads start when work first arrives and are joined
// when the last lease ends, so they are never started or joined by a module's loader callbacks or its
// static destructors. Without a lease, or with no helpers allowed, every group runs on its caller.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

#include <immintrin.h>

#include "engine/source.h"

namespace tl {

class PoolLease {
  public:
    PoolLease();
    // The last lease stops and joins the helper threads.
    ~PoolLease();
    PoolLease(const PoolLease&) = delete;
    PoolLease& operator=(const PoolLease&) = delete;
};

// One piece of a group; must not throw.
using PoolTask = void (*)(void* context, int index);

// Runs task(context, i) once for every i in [0, count): queued on construction for the helpers, finished
// by the caller in join, which returns when every piece has run. Pieces are handed out in ascending
// order. Lives on the caller's stack; nothing is allocated per group.
class PoolGroup {
  public:
    // At most `maxHelpers` helpers work on the group at once.
    PoolGroup(int count, PoolTask task, void* context, int maxHelpers = 1 << 30);
    // Joins.
    ~PoolGroup();
    PoolGroup(const PoolGroup&) = delete;
    PoolGroup& operator=(const PoolGroup&) = delete;

    // Runs the pieces no helper has taken yet, then waits for those that helpers are running.
    void join();
    // Runs the next piece no helper has taken yet, for a caller that waits for a piece meanwhile;
    // false when every piece was handed out.
    bool runOne();
    // Whether the group was queued for helpers (otherwise only its caller runs it).
    bool shared() const { return queuedForHelpers; }

  private:
    friend struct WorkerPool;
    void runPieces();
    bool exhausted() const { return next.load(std::memory_order_relaxed) >= count; }

    const int count;
    const PoolTask task;
    void* const context;
    std::atomic<int> next{0};
    // Guarded by the pool's lock.
    int helpers = 0;  // helpers running pieces now
    int wanted = 0;   // at most this many helpers at once
    bool queued = false;
    bool joined = false;
    bool queuedForHelpers = false;  // set once, by the constructor
    PoolGroup* later = nullptr;     // the queue's next group
};

// The task that calls a Piece object, given as the context, with the index.
template <typename Piece>
PoolTask pieceTask() {
    return [](void* context, int index) { (*static_cast<Piece*>(context))(index); };
}

// A group joined at once.
void runInParallel(int count, PoolTask task, void* context);

template <typename Piece>
void runInParallel(int count, Piece& piece) {
    runInParallel(count, pieceTask<Piece>(), &piece);
}

// True when a group started now would be helped (a lease is held and helpers are allowed).
bool poolHasHelpers();

// The most helpers the pool may run: hardware threads - 1 unless lowered, for measurements, by
// setPoolHelperLimit (clamped to that). Applies to groups started afterwards; threads already running
// beyond a lowered limit stay idle until the pool stops.
int poolHelperLimit();
void setPoolHelperLimit(int helpers);

// Helper threads alive now.
int poolThreadCount();

// Checks `ready` for a short while before the caller blocks: waking a thread that slept costs far
// more on some machines (an idle virtual processor) than the few pieces a render waits for.
template <typename Ready>
bool spinUntil(Ready ready);

// Uninitialised scratch memory for the length of a render. While the pool runs it keeps up to two
// blocks given back, so that big renders need not map, fault in and unmap their blocks every time;
// the last lease frees them.
class PoolScratch {
  public:
    explicit PoolScratch(std::size_t bytes);
    ~PoolScratch();
    PoolScratch(const PoolScratch&) = delete;
    PoolScratch& operator=(const PoolScratch&) = delete;

    void* data() const { return block; }

  private:
    void* block;
    std::size_t size;
};

// Asks the system to back the block with large pages where it can (Linux: transparent huge pages),
// so that a fresh block of tens of megabytes faults in with few page faults. A hint only.
void adviseLargePages(void* data, std::size_t bytes) noexcept;

// Bytes of scratch memory the pool keeps now.
std::size_t poolScratchBytes();

// The frames of the two loops that ended last, kept like scratch blocks while the pool runs, so that
// the next render of the same length writes into memory that is already mapped. keepPoolFrames takes
// them, or frees them when no lease is held. takePoolFrames answers kept frames with room for
// `frames` and at most twice that (their size cut to at most `frames`, their values left over), or an
// empty vector.
void keepPoolFrames(std::vector<StereoFrame>&& frames) noexcept;
std::vector<StereoFrame> takePoolFrames(std::size_t frames);
// Frames of room the pool keeps now.
std::size_t poolKeptFrames();

inline constexpr auto poolSpin = std::chrono::microseconds(200);

template <typename Ready>
bool spinUntil(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + poolSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            _mm_pause();
        }
        if (std::chrono::steady_clock::now() >= deadline) return ready();
    }
}

}  // namespace tl
