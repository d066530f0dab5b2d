/*
 * Defines the system's sleep, yield, mutex-lock and condition-wait functions again so that each
 * first adds one to a per-thread counter and then calls the next definition, found with
 * dlsym(RTLD_NEXT). WaitCounter keeps the counter's value at construction and waits() answers the
 * growth since then. Both read the counter of the calling thread, so waits() is meaningful only on
 * the thread that made the counter.
 */
#include "support/ThreadWaits.h"

#include <atomic>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace
{
// One per thread, so waits on other threads never show in this thread's count; it is never reset.
thread_local int64_t threadWaits = 0;

// The system's function of that name, looked up once (no static guard: a lock may be asked for
// before any initialiser has run).
template <class Function>
Function next(std::atomic<void*>& found, const char* name)
{
    // If two threads miss at once, both look the name up and store the same address.
    void* f = found.load(std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT skips this program's own definition and finds the one loaded after it.
        f = dlsym(RTLD_NEXT, name);
        found.store(f, std::memory_order_release);
    }
    return reinterpret_cast<Function>(f);
}

// One cached address per wrapped function, filled on its first call.
std::atomic<void*> nanoSleep{nullptr}, clockNanoSleep{nullptr}, uSleep{nullptr}, yield{nullptr},
    mutexLock{nullptr}, condWait{nullptr}, condTimedWait{nullptr}, condClockWait{nullptr};
} // namespace

// Exported from the test program (its link options), so that the libraries it loads find them
// first.
extern "C" int nanosleep(const timespec* request, timespec* remaining)
{
    // Counted before the real call, so a wait that returns at once or fails still counts.
    ++threadWaits;
    return next<int (*)(const timespec*, timespec*)>(nanoSleep, "nanosleep")(request, remaining);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request,
                               timespec* remaining)
{
    ++threadWaits;
    return next<int (*)(clockid_t, int, const timespec*, timespec*)>(
        clockNanoSleep, "clock_nanosleep")(clock, flags, request, remaining);
}

extern "C" int usleep(useconds_t microseconds)
{
    ++threadWaits;
    return next<int (*)(useconds_t)>(uSleep, "usleep")(microseconds);
}

extern "C" int sched_yield()
{
    ++threadWaits;
    return next<int (*)()>(yield, "sched_yield")();
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    // Every blocking lock counts, even one that finds the mutex free.
    ++threadWaits;
    return next<int (*)(pthread_mutex_t*)>(mutexLock, "pthread_mutex_lock")(mutex);
}

extern "C" int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    ++threadWaits;
    return next<int (*)(pthread_cond_t*, pthread_mutex_t*)>(condWait,
                                                            "pthread_cond_wait")(condition, mutex);
}

extern "C" int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                      const timespec* until)
{
    ++threadWaits;
    return next<int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*)>(
        condTimedWait, "pthread_cond_timedwait")(condition, mutex, until);
}

extern "C" int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                                      clockid_t clock, const timespec* until)
{
    ++threadWaits;
    return next<int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)>(
        condClockWait, "pthread_cond_clockwait")(condition, mutex, clock, until);
}

namespace threadwaits
{
// Starts from this thread's count so far.
WaitCounter::WaitCounter() : start_(threadWaits) {}

int64_t WaitCounter::waits() const
{
    return threadWaits - start_;
}
} // namespace threadwaits
