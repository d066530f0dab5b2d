// SharedRandomState: a process-wide random state (a logistic map's x, a seed counter) that every
// engine of the process steps in turn.
//
// The sequence of values depends on the order in which instances call it, as an analog
// instrument's would; what matters is that two engines on different host threads never tear the
// state. Each advance is one atomic read-modify-write (a compare-exchange loop), so the audio
// thread never waits on a lock.
#pragma once

#include <atomic>

template <class T>
class SharedRandomState
{
public:
    explicit constexpr SharedRandomState(T initial) : state_(initial) {}

    // Replaces the state by step(state) atomically and answers the new state.
    template <class Step>
    T advance(Step step)
    {
        T old = state_.load(std::memory_order_relaxed);
        T next = step(old);
        while (!state_.compare_exchange_weak(old, next, std::memory_order_relaxed))
            next = step(old);
        return next;
    }

    T load() const { return state_.load(std::memory_order_relaxed); }
    void store(T value) { state_.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> state_;
};
