// Proves that process takes no lock: every pthread mutex lock of the test program is counted
// (the C library's function is wrapped), natively only.
#include <dlfcn.h>
#include <pthread.h>

#include <mutex>

#include "fakes.h"
#include "process_block.h"
#include "unit_fixture.h"

namespace {

// Counts the mutex locks taken on one thread while a piece of work runs. The two extern "C"
// functions stand in for the C library's lock and trylock across the whole program, add to the
// count while the flag is up, and forward to the real function. locksDuring zeroes the count,
// raises the flag around the work and returns the result. The first test shows that the probe sees
// a std::mutex, which gives the zero expected of process its meaning. Flag and count are per
// thread, so locks on other threads do not disturb the result.
thread_local bool counting = false;
thread_local int locksTaken = 0;

template <class Function>
Function realFunction(const char* name) {
    // RTLD_NEXT searches past this program's own definition; a plain lookup could find the wrapper
    // again and recurse without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    static const auto real = realFunction<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    if (counting) ++locksTaken;
    return real(mutex);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    static const auto real = realFunction<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
    if (counting) ++locksTaken;
    return real(mutex);
}

namespace {

int locksDuring(auto&& work) {
    locksTaken = 0;
    counting = true;
    work();
    counting = false;
    return locksTaken;
}

TEST(LockProbe, SeesAStdMutex) {
    std::mutex mutex;
    EXPECT_EQ(locksDuring([&] { std::lock_guard<std::mutex> hold(mutex); }), 1);
}

TEST_F(UnitTest, ProcessTakesNoLock) {
    // Waits for the loop so that the note below has something to play.
    ASSERT_TRUE(waitForLoop());
    Block block(512);
    block.events.noteOn(3, 60, 0.8f);
    block.changes.queues = {{100, {0.5}}, {103, {0.0}}};
    block.context.state = mv::ProcessContext::kTempoValid | mv::ProcessContext::kPlaying;
    block.context.tempo = 128.0;
    block.data.processContext = &block.context;
    EXPECT_EQ(locksDuring([&] {
                  for (int i = 0; i < 20; ++i) processor->process(&block.data);
              }),
              0);
}

}  // namespace
