#include "engine/worker_pool.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tl {

struct WorkerPool {
    std::mutex lock;
    std::condition_variable work;      // a group was queued, or the pool is stopping
    std::condition_variable finished;  // a group's last helper left it
    int leases = 0;
    unsigned epoch = 0;  // changes when the pool stops; helpers of an older epoch leave
    int hardwareHelpers = 0;
    int limit = 0;
    std::vector<std::thread> threads;
    PoolGroup* queue = nullptr;       // oldest first
    std::atomic<unsigned> queued{0};  // groups queued so far, for helpers that spin before they sleep

    struct KeptBlock {
        void* block = nullptr;
        std::size_t size = 0;
    };
    std::array<KeptBlock, 2> kept;                       // scratch given back, for the next render
    std::array<std::vector<StereoFrame>, 2> keptFrames;  // loops' frames given back

    WorkerPool() {
        const int hardware = static_cast<int>(std::thread::hardware_concurrency());
        hardwareHelpers = std::max(hardware - 1, 0);
        limit = hardwareHelpers;
    }

    // Lock held. Thread creation failures leave fewer helpers; the callers do the rest.
    void startHelpers() {
        while (static_cast<int>(threads.size()) < limit) {
            try {
                threads.emplace_back([this, e = epoch] { helperLoop(e); });
            } catch (const std::system_error&) {
                return;
            }
        }
    }

    void enqueue(PoolGroup& group) {
        PoolGroup** tail = &queue;
        while (*tail != nullptr) tail = &(*tail)->later;
        *tail = &group;
        group.queued = true;
        queued.fetch_add(1, std::memory_order_relaxed);
    }

    void unlink(PoolGroup& group) {
        if (!group.queued) return;
        for (PoolGroup** link = &queue; *link != nullptr; link = &(*link)->later) {
            if (*link == &group) {
                *link = group.later;
                break;
            }
        }
        group.later = nullptr;
        group.queued = false;
    }

    // Lock held. The oldest group that still has pieces and room for a helper; used-up groups leave
    // the queue on the way.
    PoolGroup* pick() {
        PoolGroup* group = queue;
        while (group != nullptr) {
            PoolGroup* const later = group->later;
            if (group->exhausted())
                unlink(*group);
            else if (group->helpers < group->wanted)
                return group;
            group = later;
        }
        return nullptr;
    }

    void helperLoop(unsigned myEpoch) {
        std::unique_lock guard(lock);
        while (epoch == myEpoch) {
            PoolGroup* group = pick();
            if (group == nullptr) {
                // A render queues its groups one after another: look out for the next before sleeping.
                const unsigned seen = queued.load(std::memory_order_relaxed);
                guard.unlock();
                const bool more = spinUntil([&] { return queued.load(std::memory_order_relaxed) != seen; });
                guard.lock();
                if (!more)
                    work.wait(guard, [&] {
                        return queued.load(std::memory_order_relaxed) != seen || epoch != myEpoch;
                    });
                continue;
            }
            ++group->helpers;
            const int roomForMore = group->exhausted() ? 0 : std::min(group->wanted - group->helpers, 2);
            guard.unlock();
            for (int i = 0; i < roomForMore; ++i) work.notify_one();
            group->runPieces();
            guard.lock();
            if (--group->helpers == 0) finished.notify_all();
        }
    }

    void release() {
        std::vector<std::thread> stopping;
        std::array<KeptBlock, 2> freed;
        std::array<std::vector<StereoFrame>, 2> freedFrames;
        {
            const std::lock_guard guard(lock);
            if (--leases > 0) return;
            ++epoch;
            stopping.swap(threads);
            freed.swap(kept);
            freedFrames.swap(keptFrames);
        }
        work.notify_all();
        for (std::thread& thread : stopping) thread.join();
        for (KeptBlock& k : freed) ::operator delete(k.block);
    }

    // The smallest kept block of at least `bytes`, or nothing. Lock held.
    KeptBlock takeKept(std::size_t bytes) {
        KeptBlock* best = nullptr;
        for (KeptBlock& k : kept)
            if (k.block != nullptr && k.size >= bytes && (best == nullptr || k.size < best->size)) best = &k;
        if (best == nullptr) return {};
        return std::exchange(*best, KeptBlock{});
    }

    // Keeps the block in place of an empty or smaller one while the pool runs; answers what to free.
    // Lock held.
    KeptBlock keep(KeptBlock block) {
        if (leases == 0) return block;
        KeptBlock* slot = &kept[0];
        for (KeptBlock& k : kept)
            if (k.size < slot->size) slot = &k;
        if (slot->size >= block.size) return block;
        return std::exchange(*slot, block);
    }
};

namespace {

// Never destroyed: its threads are joined by the last lease, never by a static destructor.
WorkerPool& pool() {
    static WorkerPool* const instance = new WorkerPool;
    return *instance;
}

}  // namespace

PoolLease::PoolLease() {
    WorkerPool& p = pool();
    const std::lock_guard guard(p.lock);
    ++p.leases;
}

PoolLease::~PoolLease() {
    pool().release();
}

PoolGroup::PoolGroup(int pieces, PoolTask work, void* data, int maxHelpers)
    : count(pieces), task(work), context(data) {
    if (count <= 0) return;
    WorkerPool& p = pool();
    {
        const std::lock_guard guard(p.lock);
        if (p.leases == 0 || p.limit == 0) return;
        p.startHelpers();
        wanted = std::min({count, p.limit, maxHelpers});
        if (wanted <= 0) return;
        if (p.threads.empty()) return;
        p.enqueue(*this);
        queuedForHelpers = true;
    }
    // Waking a sleeping thread costs far more on some machines (an idle virtual processor) than the
    // few pieces a render waits for, so the caller wakes one helper and each woken helper up to two
    // more while the group has room.
    p.work.notify_one();
}

PoolGroup::~PoolGroup() {
    join();
}

void PoolGroup::runPieces() {
    for (int i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed))
        task(context, i);
}

bool PoolGroup::runOne() {
    const int i = next.fetch_add(1, std::memory_order_relaxed);
    if (i >= count) return false;
    task(context, i);
    return true;
}

void PoolGroup::join() {
    if (joined) return;
    runPieces();
    WorkerPool& p = pool();
    std::unique_lock guard(p.lock);
    p.unlink(*this);
    // The helpers' writes become visible through the lock they release when they leave.
    p.finished.wait(guard, [this] { return helpers == 0; });
    joined = true;
}

void runInParallel(int count, PoolTask task, void* context) {
    PoolGroup group(count, task, context);
    group.join();
}

bool poolHasHelpers() {
    WorkerPool& p = pool();
    const std::lock_guard guard(p.lock);
    return p.leases > 0 && p.limit > 0;
}

int poolHelperLimit() {
    WorkerPool& p = pool();
    const std::lock_guard guard(p.lock);
    return p.limit;
}

void setPoolHelperLimit(int helpers) {
    WorkerPool& p = pool();
    const std::lock_guard guard(p.lock);
    p.limit = std::clamp(helpers, 0, p.hardwareHelpers);
}

PoolScratch::PoolScratch(std::size_t bytes) : block(nullptr), size(bytes) {
    if (bytes == 0) return;
    WorkerPool& p = pool();
    {
        const std::lock_guard guard(p.lock);
        const WorkerPool::KeptBlock kept = p.takeKept(bytes);
        block = kept.block;
        if (block != nullptr) size = kept.size;
    }
    if (block == nullptr) {
        block = ::operator new(bytes);
        adviseLargePages(block, bytes);
    }
}

PoolScratch::~PoolScratch() {
    if (block == nullptr) return;
    WorkerPool& p = pool();
    WorkerPool::KeptBlock freed;
    {
        const std::lock_guard guard(p.lock);
        freed = p.keep({block, size});
    }
    ::operator delete(freed.block);
}

void adviseLargePages(void* data, std::size_t bytes) noexcept {
#ifdef __linux__
    constexpr std::uintptr_t largePage = std::uintptr_t{1} << 21;
    const auto first = (reinterpret_cast<std::uintptr_t>(data) + largePage - 1) & ~(largePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(largePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

std::size_t poolScratchBytes() {
    WorkerPool& p = pool();
    const std::lock_guard guard(p.lock);
    return p.kept[0].size + p.kept[1].size;
}

void keepPoolFrames(std::vector<StereoFrame>&& frames) noexcept {
    std::vector<StereoFrame> freed = std::move(frames);
    WorkerPool& p = pool();
    const std::lock_guard guard(p.lock);
    if (p.leases == 0 || freed.capacity() == 0) return;
    // The two that ended last, newest first; a third is freed outside the lock.
    std::vector<StereoFrame>& newest = p.keptFrames[0];
    std::vector<StereoFrame>& older = p.keptFrames[1];
    if (newest.capacity() != 0) newest.swap(older);
    newest.swap(freed);
}

std::vector<StereoFrame> takePoolFrames(std::size_t frames) {
    std::vector<StereoFrame> taken;
    {
        WorkerPool& p = pool();
        const std::lock_guard guard(p.lock);
        for (std::vector<StereoFrame>& k : p.keptFrames) {
            const std::size_t room = k.capacity();
            if (room >= frames && room / 2 <= frames && (taken.capacity() == 0 || room < taken.capacity()))
                taken.swap(k);
        }
    }
    if (taken.size() > frames) taken.resize(frames);
    return taken;
}

std::size_t poolKeptFrames() {
    WorkerPool& p = pool();
    const std::lock_guard guard(p.lock);
    return p.keptFrames[0].capacity() + p.keptFrames[1].capacity();
}

int poolThreadCount() {
    WorkerPool& p = pool();
    const std::lock_guard guard(p.lock);
    return static_cast<int>(p.threads.size());
}

}  // namespace tl
