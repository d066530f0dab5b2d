// WakeSignal: wakes one sleeping thread from any other, the audio thread included.
//
// A sleeper waits for a signal or a timeout; a signal is one atomic store and, only when the
// sleeper is asleep, one futex wake: no lock, no allocation, nothing that waits for the sleeper.
// Signals given while the sleeper is awake are kept, so one that comes between its look and its
// sleep is never lost. Meant for one sleeping thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform
{
class WakeSignal
{
public:
    // Any thread, the audio thread included.
    void signal();
    // The sleeping thread: returns after a signal (kept from before the call, or given during
    // it) or after `timeoutMs`, whichever comes first; a signal is used up by the return.
    void wait(int32_t timeoutMs);

private:
    // 0: nothing kept; 1: a signal is kept; 2: the sleeper sleeps (or is about to).
    std::atomic<int32_t> word_{0};
};
} // namespace platform
