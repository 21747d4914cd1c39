#include "engine/worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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
    PoolGroup* queue = nullptr;  // oldest first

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
                work.wait(guard);
                continue;
            }
            ++group->helpers;
            guard.unlock();
            group->runPieces();
            guard.lock();
            if (--group->helpers == 0) finished.notify_all();
        }
    }

    void release() {
        std::vector<std::thread> stopping;
        {
            const std::lock_guard guard(lock);
            if (--leases > 0) return;
            ++epoch;
            stopping.swap(threads);
        }
        work.notify_all();
        for (std::thread& thread : stopping) thread.join();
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

PoolGroup::PoolGroup(int pieces, PoolTask work, void* data) : count(pieces), task(work), context(data) {
    if (count <= 0) return;
    WorkerPool& p = pool();
    {
        const std::lock_guard guard(p.lock);
        if (p.leases == 0 || p.limit == 0) return;
        p.startHelpers();
        wanted = std::min(count, p.limit);
        if (p.threads.empty()) return;
        p.enqueue(*this);
        queuedForHelpers = true;
    }
    p.work.notify_all();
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

int poolThreadCount() {
    WorkerPool& p = pool();
    const std::lock_guard guard(p.lock);
    return static_cast<int>(p.threads.size());
}

}  // namespace tl
