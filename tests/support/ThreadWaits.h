// ThreadWaits: the test program's own sleep, yield, mutex lock and condition waits, which the
// built plug-ins it loads call too, so that a test can see a thread wait where it must never
// wait (a real-time audio thread), whatever the machine's speed.
//
//   threadwaits::WaitCounter count; // waits made by this thread from now on
//   ... render blocks ...
//   EXPECT_EQ(count.waits(), 0);
//
// Counted: nanosleep, clock_nanosleep and usleep (std::this_thread::sleep_for and sleep_until),
// sched_yield (std::this_thread::yield), pthread_mutex_lock (a blocking lock: std::mutex::lock;
// a try-lock is no wait), and the condition variables' waits. Each call then goes on to the
// system's own, as before.
#pragma once

#include <cstdint>

namespace threadwaits
{
// Counts the waits this thread makes inside a scope.
class WaitCounter
{
public:
    WaitCounter();
    int64_t waits() const;

private:
    int64_t start_;
};
} // namespace threadwaits
